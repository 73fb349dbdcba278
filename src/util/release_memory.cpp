/*
 * Hands free heap memory back to the system under glibc.
 */
#include "util/release_memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace korvane {

void ReleaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace korvane
