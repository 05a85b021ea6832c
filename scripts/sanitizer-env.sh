# Sourced by the scripts that run the sanitized tree's programs outside
# libFuzzer (the production-data makers, the pack run, the test suite): the
# sanitizer options they share. The fuzz scripts set libFuzzer's own.
#
# A failed check exits with status 1 on purpose (death tests); a sanitizer
# finding aborts instead, so it can never pass for an expected exit. No
# single allocation may exceed 2 GB: a file that asks for more has lied.
# Leaks are reported (LeakSanitizer); only leaks inside the system's OpenGL
# driver and the libraries below it are suppressed, by name
# (scripts/lsan-suppressions.txt).
sanitizer_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=0:max_allocation_size_mb=2048"
export LSAN_OPTIONS="suppressions=$sanitizer_root/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
# GTK's accessibility bridge keeps a bus connection and a few strings for
# the life of the process; the setup dialog runs without it here.
export NO_AT_BRIDGE=1
export SDL_AUDIODRIVER=dummy
