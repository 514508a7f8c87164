#pragma once

#include "platform/runtime/ClassInfo.h"

#include <memory>
#include <string_view>

namespace platform {

// The registry of classes by name. Every member is safe from any thread; registration takes a
// lock, look-ups share it.
class Runtime {
public:
    // The class registered under the name, or null.
    static const ClassInfo* FindClass(std::string_view name);
    // The same; an unknown name is an invalid-operation failure.
    static const ClassInfo& GetClass(std::string_view name);

    // A new instance of the named class (its factory only: `init` and other selectors are the
    // caller's to send). Unknown names and classes without a factory are invalid-operation
    // failures; whatever the factory throws reaches the caller.
    static std::shared_ptr<Object> Create(std::string_view className);

    // Whether the named class is the other named class or derives from it (false for unknown
    // names, except that a name is always a kind of itself).
    static bool IsSubclassOf(std::string_view className, std::string_view baseName);

    // Used by ClassBuilder.
    static const ClassInfo& Register(std::unique_ptr<ClassInfo> info);
};

// Makes the classes known to the registry (each one's StaticClass() runs once).
template <typename... T> void RegisterClasses() { (static_cast<void>(T::StaticClass()), ...); }

} // namespace platform
