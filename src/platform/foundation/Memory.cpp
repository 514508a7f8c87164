/*
 * Asks glibc's malloc_trim to return all free heap memory to the system.
 */
#include "platform/foundation/Memory.h"

#include <malloc.h>

namespace platform {

void ReleaseUnusedMemory() { malloc_trim(0); }

} // namespace platform
