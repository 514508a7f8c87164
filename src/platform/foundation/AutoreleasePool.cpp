/*
 * Every thread's scope count starts at zero and is its own.
 */
#include "platform/foundation/AutoreleasePool.h"

namespace platform {

thread_local int AutoreleasePool::depth = 0;

} // namespace platform
