#include "platform/host/host_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define QM_HOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_HOST_ASAN 1
#endif
#endif

#ifdef QM_HOST_ASAN
#include <cstddef>
// The sanitizer runtime's own count (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

uint64_t hostBytesInUse() {
#ifdef QM_HOST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}
