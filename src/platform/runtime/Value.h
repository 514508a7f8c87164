#pragma once

#include "platform/foundation/Failure.h"
#include "platform/foundation/Ref.h"

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class Object;

// Arguments and results of selectors travel as std::any. Two rules keep callers and methods
// from having to agree on exact C++ types:
// - an object always travels as std::shared_ptr<Object> (nothing is an empty pointer), so a
//   caller may pass a shared_ptr<UILabel>, a Ref<UILabel> or nullptr, and a method may take
//   shared_ptr<U> or Ref<U> for any class U derived from Object;
// - a text always travels as std::string (a caller may pass a literal or a string_view).
// Numbers convert between integer types when the value fits, and from any number to a
// floating type; everything else must match exactly.
using Arguments = std::vector<std::any>;

namespace detail {

    template <typename T> struct ObjectPointerTraits : std::false_type {
    };
    template <typename U> struct ObjectPointerTraits<std::shared_ptr<U>> : std::true_type {
        using Pointee = U;
    };
    template <typename U> struct ObjectPointerTraits<Ref<U>> : std::true_type {
        using Pointee = U;
    };

    template <typename T> constexpr bool IsObjectPointer()
    {
        if constexpr (ObjectPointerTraits<T>::value)
            return std::is_base_of_v<Object, typename ObjectPointerTraits<T>::Pointee>;
        else
            return false;
    }

    template <typename T>
    constexpr bool IsNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

    [[noreturn]] void ThrowWrongType(std::string_view what);
    [[noreturn]] void ThrowNumberOutOfRange(std::string_view what);

    template <typename T, typename Source>
    bool TryNumber(const std::any& value, T& out, std::string_view what)
    {
        const Source* source = std::any_cast<Source>(&value);
        if (!source)
            return false;
        if constexpr (std::is_integral_v<T>) {
            if constexpr (!std::is_integral_v<Source>) {
                return false; // a fraction never becomes an integer silently
            } else {
                if (!std::in_range<T>(*source))
                    ThrowNumberOutOfRange(what);
                out = static_cast<T>(*source);
                return true;
            }
        } else {
            out = static_cast<T>(*source);
            return true;
        }
    }

    template <typename T> T NumberAs(const std::any& value, std::string_view what)
    {
        T out {};
        bool done = TryNumber<T, int>(value, out, what) || TryNumber<T, long>(value, out, what)
            || TryNumber<T, long long>(value, out, what) || TryNumber<T, unsigned>(value, out, what)
            || TryNumber<T, unsigned long>(value, out, what)
            || TryNumber<T, unsigned long long>(value, out, what)
            || TryNumber<T, short>(value, out, what)
            || TryNumber<T, unsigned short>(value, out, what)
            || TryNumber<T, float>(value, out, what) || TryNumber<T, double>(value, out, what);
        if (!done)
            ThrowWrongType(what);
        return out;
    }

} // namespace detail

// Wraps a C++ value for a selector call or result, following the rules above.
template <typename T> std::any ToValue(T&& value)
{
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, std::any>) {
        return std::forward<T>(value);
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return std::shared_ptr<Object>();
    } else if constexpr (detail::IsObjectPointer<D>()) {
        if constexpr (std::is_same_v<D, Ref<typename detail::ObjectPointerTraits<D>::Pointee>>)
            return std::shared_ptr<Object>(value.Shared());
        else
            return std::shared_ptr<Object>(value);
    } else if constexpr (std::is_convertible_v<const D&,
                             std::string_view> && !std::is_same_v<D, std::string>) {
        return std::string(std::string_view(value));
    } else {
        return D(std::forward<T>(value));
    }
}

// Unwraps a value as a T, following the rules above. A value of another type is an
// invalid-cast failure; a number that does not fit T is an argument-out-of-range failure.
// `what` names the value in the failure's text (e.g. "argument 2 of reloadData").
template <typename T> T ValueAs(const std::any& value, std::string_view what = "value")
{
    if constexpr (std::is_same_v<T, std::any>) {
        return value;
    } else if constexpr (detail::IsObjectPointer<T>()) {
        using U = typename detail::ObjectPointerTraits<T>::Pointee;
        if (!value.has_value())
            return T();
        const auto* object = std::any_cast<std::shared_ptr<Object>>(&value);
        if (!object)
            detail::ThrowWrongType(what);
        if (!*object)
            return T();
        auto cast = std::dynamic_pointer_cast<U>(*object);
        if (!cast)
            detail::ThrowWrongType(what);
        return T(std::move(cast));
    } else if constexpr (detail::IsNumber<T>) {
        return detail::NumberAs<T>(value, what);
    } else {
        const T* exact = std::any_cast<T>(&value);
        if (!exact)
            detail::ThrowWrongType(what);
        return *exact;
    }
}

// Packs values for a selector call: MakeArguments(table, 3, "text").
template <typename... A> Arguments MakeArguments(A&&... args)
{
    Arguments out;
    out.reserve(sizeof...(A));
    (out.push_back(ToValue(std::forward<A>(args))), ...);
    return out;
}

} // namespace platform
