#pragma once

namespace platform {

// Hands memory the allocator holds but nobody uses back to the system, at once.
void ReleaseUnusedMemory();

} // namespace platform
