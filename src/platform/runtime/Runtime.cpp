/*
 * Keeps the process-wide registry of classes by name. The map owns each ClassInfo through a
 * unique_ptr and sits behind a shared mutex: look-ups take a shared lock and Register takes an
 * exclusive one. GetClass, Create and IsSubclassOf all go through FindClass.
 */
#include "platform/runtime/Runtime.h"

#include "platform/foundation/Failure.h"

#include <map>
#include <shared_mutex>
#include <string>

namespace platform {

namespace {

    struct Registry {
        std::shared_mutex lock;
        // Entries are never removed, so ClassInfo references stay valid for the process.
        std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes; // guarded by lock
    };

    // The registry is allocated once and never deleted, so it stays usable during static
    // destruction as well.
    Registry& TheRegistry()
    {
        // Built on first use, so registration from any static initialiser still finds it.
        static Registry* registry = new Registry;
        return *registry;
    }

} // namespace

const ClassInfo* Runtime::FindClass(std::string_view name)
{
    Registry& registry = TheRegistry();
    std::shared_lock guard(registry.lock);
    // std::less<> lets a string_view search the map without building a std::string.
    auto found = registry.classes.find(name);
    return found == registry.classes.end() ? nullptr : found->second.get();
}

const ClassInfo& Runtime::GetClass(std::string_view name)
{
    const ClassInfo* info = FindClass(name);
    if (!info)
        throw Failure(FailureKind::InvalidOperation,
            "no class named " + std::string(name) + " is registered");
    return *info;
}

std::shared_ptr<Object> Runtime::Create(std::string_view className)
{
    return GetClass(className).Create();
}

bool Runtime::IsSubclassOf(std::string_view className, std::string_view baseName)
{
    // Equal names are checked before any look-up, so an unregistered name is still a kind of
    // itself.
    if (className == baseName)
        return true;
    const ClassInfo* info = FindClass(className);
    return info && info->IsSubclassOf(baseName);
}

const ClassInfo& Runtime::Register(std::unique_ptr<ClassInfo> info)
{
    Registry& registry = TheRegistry();
    std::unique_lock guard(registry.lock);
    // A null placeholder is inserted first. On a duplicate the existing entry stays untouched, and
    // the new ClassInfo is destroyed with the parameter when the failure is thrown.
    auto [at, added] = registry.classes.try_emplace(info->Name(), nullptr);
    if (!added)
        throw Failure(FailureKind::InvalidOperation,
            "a class named " + info->Name() + " is already registered");
    // The returned reference points at the heap ClassInfo, which keeps its address for as long as
    // the map owns it.
    at->second = std::move(info);
    return *at->second;
}

} // namespace platform
