#pragma once

#include "platform/runtime/Object.h"
#include "platform/runtime/Value.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// An exported instance selector: called with the receiver and the arguments.
using Method = std::function<std::any(Object& self, const Arguments& args)>;
// An exported class-level selector.
using ClassMethod = std::function<std::any(const Arguments& args)>;

// An instance variable a class declares: its name and the class an object stored in it must
// be of (or derive from) to be read as an outlet.
struct IvarInfo {
    std::string name;
    // The declared class by name, or by its C++ class (resolved when first asked, so a class
    // may declare an outlet of its own class or of a subclass).
    std::string declaredClassName;
    const ClassInfo& (*declaredClass)() = nullptr;

    std::string DeclaredClassName() const;
};

// What the runtime knows of one registered class. Immutable once registered; every member is
// safe from any thread. Lookups that walk the bases resolve each base by name in the registry,
// so a base registered after its subclass is still found.
class ClassInfo {
public:
    const std::string& Name() const { return name; }
    // The base class's registered name; empty for the root class.
    const std::string& BaseName() const { return baseName; }
    // The registered base, or null for the root (or a base not registered yet).
    const ClassInfo* Base() const;

    // Whether this class is the named class or derives from it.
    bool IsSubclassOf(std::string_view className) const;

    // Instance selectors this class or a base exports.
    bool InstancesRespondToSelector(std::string_view selector) const;
    const Method* FindSelector(std::string_view selector) const;
    // Class-level selectors this class or a base exports.
    bool RespondsToClassSelector(std::string_view selector) const;
    const ClassMethod* FindClassSelector(std::string_view selector) const;
    // Calls a class-level selector; failures as for Object::PerformWithArguments.
    std::any PerformClassSelector(std::string_view selector, const Arguments& args) const;
    template <typename R = void, typename... A>
    R PerformClass(std::string_view selector, A&&... args) const
    {
        std::any result = PerformClassSelector(selector, MakeArguments(std::forward<A>(args)...));
        if constexpr (!std::is_void_v<R>)
            return ValueAs<R>(result, selector);
    }

    // The instance variable this class or a base declares under the name (the most derived
    // declaration wins), or null.
    const IvarInfo* FindIvar(std::string_view ivar) const;

    // This class's own declarations, in the order they were declared.
    const std::vector<std::string>& SelectorNames() const { return selectorOrder; }
    const std::vector<std::string>& ClassSelectorNames() const { return classSelectorOrder; }
    const std::vector<IvarInfo>& Ivars() const { return ivars; }

    bool CanCreate() const { return factory != nullptr; }
    // A new instance; an invalid-operation failure when the class has no factory (abstract
    // classes, classes built only from other objects).
    std::shared_ptr<Object> Create() const;

private:
    friend class ClassBuilderBase;

    std::string name;
    std::string baseName;
    std::function<std::shared_ptr<Object>()> factory;
    std::map<std::string, Method, std::less<>> selectors;
    std::vector<std::string> selectorOrder;
    std::map<std::string, ClassMethod, std::less<>> classSelectors;
    std::vector<std::string> classSelectorOrder;
    std::vector<IvarInfo> ivars;
};

namespace detail {

    template <typename F> struct CallableTraits : CallableTraits<decltype(&F::operator())> {
    };

#define CALYXO_CALLABLE_TRAITS(qualifiers)                                                         \
    template <typename R, typename C, typename... P>                                               \
    struct CallableTraits<R (C::*)(P...) qualifiers> {                                             \
        using Result = R;                                                                          \
        using Params = std::tuple<P...>;                                                           \
    };
    CALYXO_CALLABLE_TRAITS()
    CALYXO_CALLABLE_TRAITS(const)
    CALYXO_CALLABLE_TRAITS(noexcept)
    CALYXO_CALLABLE_TRAITS(const noexcept)
    CALYXO_CALLABLE_TRAITS(&)
    CALYXO_CALLABLE_TRAITS(const&)
#undef CALYXO_CALLABLE_TRAITS

    template <typename R, typename... P> struct CallableTraits<R (*)(P...)> {
        using Result = R;
        using Params = std::tuple<P...>;
    };
    template <typename R, typename... P> struct CallableTraits<R (*)(P...) noexcept> {
        using Result = R;
        using Params = std::tuple<P...>;
    };

    template <typename Tuple> struct DropFirst;
    template <typename First, typename... Rest> struct DropFirst<std::tuple<First, Rest...>> {
        using Type = std::tuple<Rest...>;
    };

    void CheckArity(std::string_view selector, std::size_t given, std::size_t expected);
    std::string ArgumentName(std::string_view selector, std::size_t index);

    // Unpacks args as Params and calls call(params...); the result is wrapped as a value.
    template <typename Result, typename Params, typename Call>
    std::any CallUnpacked(std::string_view selector, const Arguments& args, Call&& call)
    {
        if constexpr (std::is_same_v<Params, std::tuple<const Arguments&>>) {
            if constexpr (std::is_void_v<Result>) {
                call(args);
                return {};
            } else {
                return ToValue(call(args));
            }
        } else {
            return [&]<typename... P>(std::tuple<P...>*) -> std::any {
                CheckArity(selector, args.size(), sizeof...(P));
                return [&]<std::size_t... I>(std::index_sequence<I...>)->std::any
                {
                    if constexpr (std::is_void_v<Result>) {
                        call(
                            ValueAs<std::remove_cvref_t<P>>(args[I], ArgumentName(selector, I))...);
                        return {};
                    } else {
                        return ToValue(call(ValueAs<std::remove_cvref_t<P>>(
                            args[I], ArgumentName(selector, I))...));
                    }
                }
                (std::index_sequence_for<P...>());
            }(static_cast<Params*>(nullptr));
        }
    }

    template <typename T> T& CastReceiver(Object& self, std::string_view selector);

} // namespace detail

// The untyped part of class registration; use ClassBuilder.
class ClassBuilderBase {
public:
    // Hands the class to the registry; a second class under a taken name is an
    // invalid-operation failure. The builder is empty afterwards.
    const ClassInfo& Register();

protected:
    ClassBuilderBase(std::string name, std::string baseName);
    ~ClassBuilderBase();

    void SetFactory(std::function<std::shared_ptr<Object>()> factory);
    void AddSelector(std::string name, Method method);
    void AddClassSelector(std::string name, ClassMethod method);
    void AddIvar(IvarInfo ivar);

private:
    std::unique_ptr<ClassInfo> info;
};

// Registers class T under a name with Base as its base class. Base must be a registered C++
// base of T (Object for a class at the root); it is registered first if it isn't yet, so the
// order of registration never depends on static initialisation. Typical use, in T's .cpp:
//
//   const platform::ClassInfo& NavTableDelegate::StaticClass()
//   {
//       static const platform::ClassInfo& info
//           = platform::ClassBuilder<NavTableDelegate, UITableViewDelegate>("NavTableDelegate")
//                 .Selector("init", &NavTableDelegate::init)
//                 .Selector("tableView:didSelectRowAtIndexPath:", &NavTableDelegate::didSelectRow)
//                 .Outlet<UITableView>("tbl1")
//                 .Register();
//       return info;
//   }
//
// A class becomes known to the registry (and creatable by name) the first time its
// StaticClass() runs; call it (or RegisterClasses<...>()) before creating by name.
//
// Selectors are member function pointers (of T or a base; virtual calls dispatch as usual),
// or callables taking (T&, params...). Parameters are unpacked from the arguments by ValueAs
// (see Value.h); a method taking exactly (const Arguments&) gets the arguments as they are.
// Class-level selectors are callables taking (params...).
template <typename T, typename Base> class ClassBuilder : public ClassBuilderBase {
    static_assert(std::is_base_of_v<Object, T>, "registered classes derive from platform::Object");
    static_assert(std::is_base_of_v<Base, T>, "the base class must be a C++ base of the class");

public:
    explicit ClassBuilder(std::string name)
        : ClassBuilderBase(std::move(name), Base::StaticClass().Name())
    {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            SetFactory([] { return std::shared_ptr<Object>(std::make_shared<T>()); });
    }

    // Replaces the default factory (std::make_shared<T>()).
    ClassBuilder& Factory(std::function<std::shared_ptr<T>()> make)
    {
        SetFactory([make = std::move(make)] { return std::shared_ptr<Object>(make()); });
        return *this;
    }
    // The class cannot be created by name.
    ClassBuilder& NoFactory()
    {
        SetFactory(nullptr);
        return *this;
    }

    template <typename F> ClassBuilder& Selector(std::string name, F method)
    {
        std::string selector = name;
        if constexpr (std::is_member_function_pointer_v<F>) {
            using Traits = detail::CallableTraits<F>;
            AddSelector(std::move(name),
                [method, selector](Object& self, const Arguments& args) -> std::any {
                    T& receiver = detail::CastReceiver<T>(self, selector);
                    return detail::CallUnpacked<typename Traits::Result, typename Traits::Params>(
                        selector, args, [&](auto&&... p) -> decltype(auto) {
                            return std::invoke(method, receiver, std::forward<decltype(p)>(p)...);
                        });
                });
        } else {
            using Traits = detail::CallableTraits<std::decay_t<F>>;
            using Params = typename detail::DropFirst<typename Traits::Params>::Type;
            AddSelector(std::move(name),
                [method = std::move(method), selector](
                    Object& self, const Arguments& args) -> std::any {
                    T& receiver = detail::CastReceiver<T>(self, selector);
                    return detail::CallUnpacked<typename Traits::Result, Params>(
                        selector, args, [&](auto&&... p) -> decltype(auto) {
                            return method(receiver, std::forward<decltype(p)>(p)...);
                        });
                });
        }
        return *this;
    }

    template <typename F> ClassBuilder& ClassSelector(std::string name, F function)
    {
        std::string selector = name;
        using Traits = detail::CallableTraits<std::decay_t<F>>;
        AddClassSelector(std::move(name),
            [function = std::move(function), selector](const Arguments& args) -> std::any {
                return detail::CallUnpacked<typename Traits::Result, typename Traits::Params>(
                    selector, args, [&](auto&&... p) -> decltype(auto) {
                        return function(std::forward<decltype(p)>(p)...);
                    });
            });
        return *this;
    }

    // An instance variable whose objects must be Declared (or a subclass).
    template <typename Declared> ClassBuilder& Outlet(std::string name)
    {
        static_assert(std::is_base_of_v<Object, Declared>);
        AddIvar(IvarInfo { std::move(name), {}, &Declared::StaticClass });
        return *this;
    }
    // The same with the declared class by registered name.
    ClassBuilder& Outlet(std::string name, std::string declaredClass)
    {
        AddIvar(IvarInfo { std::move(name), std::move(declaredClass), nullptr });
        return *this;
    }
};

template <typename T> T& detail::CastReceiver(Object& self, std::string_view selector)
{
    T* receiver = dynamic_cast<T*>(&self);
    if (!receiver)
        ThrowWrongType(std::string("receiver of ") + std::string(selector));
    return *receiver;
}

} // namespace platform
