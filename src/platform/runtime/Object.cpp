/*
 * Implements the root object. Class queries and selector calls go to the ClassInfo that the
 * virtual Class() returns, so a registered subclass answers from its own table. Instance variables
 * live in a per-object map keyed by name. SetIvar, Ivar and Outlet each call DeclaredIvar first,
 * so an undeclared name fails before the lock is taken or any state changes. Outlet also checks
 * the stored value's class.
 */
#include "platform/runtime/Object.h"

#include "platform/foundation/Failure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/runtime/Runtime.h"

namespace platform {

Object::~Object() = default;

const ClassInfo& Object::StaticClass()
{
    struct RootBuilder : ClassBuilderBase {
        RootBuilder()
            : ClassBuilderBase("NSObject", "")
        {
            SetFactory([] { return std::make_shared<Object>(); });
        }
    };
    // The function-local static runs registration once, on the first call, with thread-safe
    // initialisation. If Register throws, initialisation is attempted again on the next call.
    static const ClassInfo& info = RootBuilder().Register();
    return info;
}

const ClassInfo& Object::Class() const { return StaticClass(); }

bool Object::IsKindOfClass(std::string_view className) const
{
    return Class().IsSubclassOf(className);
}

bool Object::RespondsToSelector(std::string_view selector) const
{
    return Class().InstancesRespondToSelector(selector);
}

std::any Object::PerformWithArguments(std::string_view selector, const Arguments& args)
{
    // FindSelector searches through Class(), so it sees the overriding class's selectors and those
    // of its bases. Null means no method was found.
    const Method* method = Class().FindSelector(selector);
    if (!method)
        throw Failure(FailureKind::InvalidOperation,
            "class " + Class().Name() + " does not respond to selector " + std::string(selector));
    // The method receives this object and the packed arguments and does its own argument checks.
    return (*method)(*this, args);
}

const IvarInfo& Object::DeclaredIvar(std::string_view name) const
{
    const IvarInfo* declared = Class().FindIvar(name);
    if (!declared)
        throw Failure(FailureKind::InvalidOperation,
            "class " + Class().Name() + " declares no instance variable " + std::string(name));
    return *declared;
}

void Object::SetIvar(std::string_view name, std::shared_ptr<Object> value)
{
    const IvarInfo& declared = DeclaredIvar(name);
    // The old value is released outside the lock: its destructor may touch this object.
    std::shared_ptr<Object> old;
    {
        std::lock_guard guard(ivarLock);
        // The map is keyed by the declared name, and std::less<> allows look-up without building a
        // temporary string.
        auto found = ivars.find(declared.name);
        if (found == ivars.end()) {
            ivars.emplace(declared.name, std::move(value));
        } else {
            // The previous value moves into `old`, which is destroyed when the function returns,
            // after the guard has released the lock.
            old = std::exchange(found->second, std::move(value));
        }
    }
}

Ref<Object> Object::Ivar(std::string_view name) const
{
    const IvarInfo& declared = DeclaredIvar(name);
    std::lock_guard guard(ivarLock);
    auto found = ivars.find(declared.name);
    return found == ivars.end() ? Ref<Object>() : Ref<Object>(found->second);
}

Ref<Object> Object::Outlet(std::string_view name) const
{
    const IvarInfo& declared = DeclaredIvar(name);
    // Ivar takes the lock on its own. The class check below runs after that lock is released.
    Ref<Object> value = Ivar(name);
    if (!value)
        return value;
    std::string declaredClass = declared.DeclaredClassName();
    // A stored object passes if its registered class is the declared class or derives from it.
    // Otherwise this is an invalid-cast failure naming both classes.
    if (!value->IsKindOfClass(declaredClass))
        throw Failure(FailureKind::InvalidCast,
            "outlet " + declared.name + " holds a " + value->Class().Name() + ", not a "
                + declaredClass);
    return value;
}

void Object::ThrowOutletIsNot(std::string_view name) const
{
    // Called by the template Outlet<T> when the dynamic cast to T fails; the message does not name
    // T.
    throw Failure(FailureKind::InvalidCast, "outlet " + std::string(name) + " holds another class");
}

} // namespace platform
