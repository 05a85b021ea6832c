// Runs LeakSanitizer's check when the build has it.
#include "platform/leak_check.h"

#if defined(__SANITIZE_ADDRESS__)
#define PLUVOS_HAS_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLUVOS_HAS_LEAK_CHECK 1
#endif
#endif

#ifdef PLUVOS_HAS_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

void check_leaks_before_shutdown() { __lsan_do_leak_check(); }
#else
void check_leaks_before_shutdown() {}
#endif
