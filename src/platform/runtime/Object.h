#pragma once

#include "platform/foundation/Ref.h"
#include "platform/runtime/Value.h"

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class ClassInfo;
struct IvarInfo;

// The root of every class the runtime knows, platform classes (UIView, UITableView, ...) and the
// program's own alike. A registered class overrides Class() (CALYXO_OBJECT does it) and defines
// StaticClass() with a ClassBuilder; a C++ subclass that does neither reports its nearest
// registered base. Objects are always owned by std::shared_ptr.
//
// Instance variables (outlets) are stored here, by name, as strong references to objects; only
// names the class (or a base) declares can be set or read. A class that plays two roles through
// two bases derived from Object should derive from Object virtually; the runtime uses only
// dynamic casts.
//
// Threads: Class(), IsKindOfClass, RespondsToSelector and the instance-variable calls are safe
// from any thread (the variables are guarded by a lock of this object). Perform runs the method
// on the calling thread; what the method touches is the method's business. During construction
// and destruction Class() reports the class whose constructor or destructor runs.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The root class, registered as "NSObject".
    static const ClassInfo& StaticClass();
    virtual const ClassInfo& Class() const;

    // Whether this object's class is the named class or derives from it.
    bool IsKindOfClass(std::string_view className) const;

    // Whether this object's class or one of its bases exports the selector.
    bool RespondsToSelector(std::string_view selector) const;

    // Calls the selector with the arguments. The class or a base must export it (otherwise an
    // invalid-operation failure); wrong argument counts are argument-out-of-range failures and
    // wrong argument types invalid-cast failures. Whatever the method throws reaches the caller.
    std::any PerformWithArguments(std::string_view selector, const Arguments& args);

    // Typed form: Perform<int>("tableView:numberOfRowsInSection:", table, 0). R = void ignores
    // the result.
    template <typename R = void, typename... A> R Perform(std::string_view selector, A&&... args)
    {
        std::any result = PerformWithArguments(selector, MakeArguments(std::forward<A>(args)...));
        if constexpr (!std::is_void_v<R>)
            return ValueAs<R>(result, selector);
    }

    // Sets an instance variable the class (or a base) declares; any object may be stored, its
    // class is checked when it is read as an outlet. An undeclared name is an invalid-operation
    // failure.
    void SetIvar(std::string_view name, std::shared_ptr<Object> value);

    // Reads an instance variable as stored, without a class check. Unconnected reads as
    // nothing. An undeclared name is an invalid-operation failure.
    Ref<Object> Ivar(std::string_view name) const;

    // Reads an outlet: nothing when unconnected; an object that is not of the declared class
    // (or a subclass of it) is an invalid-cast failure.
    Ref<Object> Outlet(std::string_view name) const;

    // The same, additionally as a T; an object that is no T is an invalid-cast failure.
    template <typename T> Ref<T> Outlet(std::string_view name) const
    {
        Ref<Object> value = Outlet(name);
        if (!value)
            return Ref<T>();
        auto cast = std::dynamic_pointer_cast<T>(value.Shared());
        if (!cast)
            ThrowOutletIsNot(name);
        return Ref<T>(std::move(cast));
    }

    // This object as a T (nothing when it is no T). Only for objects owned by a shared_ptr.
    template <typename T> std::shared_ptr<T> SharedAs()
    {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

private:
    [[noreturn]] void ThrowOutletIsNot(std::string_view name) const;
    const IvarInfo& DeclaredIvar(std::string_view name) const;

    mutable std::mutex ivarLock;
    std::map<std::string, std::shared_ptr<Object>, std::less<>> ivars; // guarded by ivarLock
};

} // namespace platform

// Declares a registered class's StaticClass() and its Class() override. Put it first in the
// class body; the access that follows it is private, as at the start of any class. The class
// defines StaticClass() in its .cpp with a ClassBuilder (see ClassInfo.h).
#define CALYXO_OBJECT                                                                              \
public:                                                                                            \
    static const ::platform::ClassInfo& StaticClass();                                             \
    const ::platform::ClassInfo& Class() const override { return StaticClass(); }                  \
                                                                                                   \
private:
