# Writes the C++ source that holds the program's version text: the project's
# version and the git commit the build was made from, e.g.
# "0.1.0 (commit 41ac3bb1c2d3)", with ", modified" when tracked files differ
# from that commit. A source tree that is not a git checkout of its own (an
# unpacked source archive, even inside some other repository) gives the
# version alone. The file is rewritten only when its text changes, so an
# unchanged commit rebuilds nothing.
#
#   cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE.cpp -DVERSION=X.Y.Z -P build_info.cmake
foreach(var SOURCE_DIR OUTPUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_info.cmake needs -D${var}=...")
  endif()
endforeach()

set(text "${VERSION}")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE top_failed
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  if(NOT top_failed)
    file(REAL_PATH "${top}" top_real)
  endif()
  if(NOT top_failed AND top_real STREQUAL source_real)
    execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
      OUTPUT_VARIABLE commit RESULT_VARIABLE commit_failed
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT commit_failed AND commit MATCHES "^[0-9a-f]+$")
      execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
        OUTPUT_VARIABLE changes RESULT_VARIABLE status_failed ERROR_QUIET)
      if(NOT status_failed AND NOT changes STREQUAL "")
        set(text "${text} (commit ${commit}, modified)")
      else()
        set(text "${text} (commit ${commit})")
      endif()
    endif()
  endif()
endif()

set(content "// Made by cmake/build_info.cmake at build time.\n#include \"main/build_info.h\"\n\nconst char* build_version_text() { return \"${text}\"; }\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
