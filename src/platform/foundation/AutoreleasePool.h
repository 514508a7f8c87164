#pragma once

namespace platform {

// Marks a scope in which short-lived platform objects may be created, opened around every
// worker body and in handlers that make many of them. Ownership is by shared pointers, so the
// scope frees nothing itself; it keeps the nesting so tests can see every body opened one.
class AutoreleasePool {
public:
    AutoreleasePool() { ++depth; }
    ~AutoreleasePool() { --depth; }
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Scopes open on the calling thread.
    static int Depth() { return depth; }

private:
    static thread_local int depth;
};

} // namespace platform
