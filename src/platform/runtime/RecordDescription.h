/*
 * Describes record types so that generic code can read, write and walk their members without
 * knowing their C++ types. A type is described by a DescribeRecord function found by
 * argument-dependent look-up. RecordDescription<T> derives from RecordType and, for each Field or
 * Property, fills a MemberDescription with closures over void pointers. Those closures read and
 * write the member as a MemberValue, reach a nested record by address, or wrap a member list as a
 * RecordListRef backed by a shared operations table. The detail helpers map C++ types onto
 * ValueType and convert to and from MemberValue, reporting mismatches through
 * ThrowWrongMemberValue.
 */
#pragma once

#include "platform/runtime/EnumerationDescription.h"
#include "platform/runtime/MemberDescription.h"
#include "platform/runtime/Object.h"

#include <cassert>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {

// A record type R is described by a function beside it (same namespace), found by argument-
// dependent look-up:
//
//   const platform::RecordType& DescribeRecord(platform::TypeTag<NavItem>)
//   {
//       static const platform::RecordType type = platform::RecordDescription<NavItem>("NavItem")
//           .Field("id", &NavItem::id)
//           .Field("isFolder", &NavItem::isFolder)
//           .Field("size", &NavItem::size)
//           .Property("caption", &NavItem::Caption, &NavItem::SetCaption)
//               .Mark("RowCaption", "Caption")
//           ...;
//       return type;
//   }
//
// Nested records, list element types and enumerations are looked up when first used, so a
// record may hold a list of its own type.
template <typename T>
concept DescribedRecord = std::is_class_v<T> && requires
{
    {
        DescribeRecord(TypeTag<T> {})
        } -> std::same_as<const RecordType&>;
};

// TypeTag<T> carries only the type, so argument-dependent look-up selects the DescribeRecord
// written beside T.
template <DescribedRecord T> const RecordType& RecordTypeOf()
{
    return DescribeRecord(TypeTag<T> {});
}

// Does the same for enumerations through DescribeEnumeration.
template <DescribedEnumeration E> const EnumerationType& EnumerationTypeOf()
{
    return DescribeEnumeration(TypeTag<E> {});
}

namespace detail {

    // Any other type is not a record list (value false), so IsSupportedMember rejects it unless
    // another rule admits it.
    template <typename V> struct RecordListTraits : std::false_type {
    };
    // Covers a vector of records held by value. At returns an element's address and Append
    // default-constructs one in place. Because emplace_back may reallocate, a pointer from At must
    // not be kept across an Append.
    template <typename R>
    struct RecordListTraits<std::vector<R>> : std::bool_constant<DescribedRecord<R>> {
        using Element = R;
        static void* At(void* list, std::size_t index)
        {
            return &(*static_cast<std::vector<R>*>(list))[index];
        }
        static void* Append(void* list)
        {
            return &static_cast<std::vector<R>*>(list)->emplace_back();
        }
    };
    // Covers a vector of shared pointers. Elements live on the heap, so pointers from At survive
    // reallocation. Append adds a default record made with make_shared, and At on a null element
    // yields null.
    template <typename R>
    struct RecordListTraits<std::vector<std::shared_ptr<R>>>
        : std::bool_constant<DescribedRecord<R>> {
        using Element = R;
        static void* At(void* list, std::size_t index)
        {
            return (*static_cast<std::vector<std::shared_ptr<R>>*>(list))[index].get();
        }
        static void* Append(void* list)
        {
            return static_cast<std::vector<std::shared_ptr<R>>*>(list)
                ->emplace_back(std::make_shared<R>())
                .get();
        }
    };

    // Builds one static table per list type, shared by every RecordListRef of that type. Its four
    // entries are size, element access, append and clear.
    template <typename List> const RecordListOperations& ListOperations()
    {
        static const RecordListOperations operations {
            [](const void* list) { return static_cast<const List*>(list)->size(); },
            &RecordListTraits<List>::At,
            &RecordListTraits<List>::Append,
            [](void* list) { static_cast<List*>(list)->clear(); },
        };
        return operations;
    }

    // An image member may be held either as Ref<UIImage> or as std::shared_ptr<UIImage>; both
    // classify as Image.
    template <typename V> constexpr bool IsImage()
    {
        return std::is_same_v<V, Ref<UIImage>> || std::is_same_v<V, std::shared_ptr<UIImage>>;
    }

    // This whitelist is checked by the static_assert in Field and AddProperty before Classify
    // runs.
    template <typename V>
    constexpr bool IsSupportedMember
        = std::is_same_v<V,
              std::
                  string> || std::is_same_v<V, float> || std::is_same_v<V, bool> || std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int64_t> || std::is_same_v<V, Date> || DescribedEnumeration<V> || IsImage<V>()
        || DescribedRecord<V> || RecordListTraits<V>::value;

    // The last branch returns RecordList without testing. It is only reached for types
    // IsSupportedMember has already admitted, and among those only record lists remain.
    template <typename V> constexpr ValueType Classify()
    {
        if constexpr (std::is_same_v<V, std::string>)
            return ValueType::Text;
        else if constexpr (std::is_same_v<V, float>)
            return ValueType::Float32;
        else if constexpr (std::is_same_v<V, bool>)
            return ValueType::Bool;
        else if constexpr (std::is_same_v<V, std::int32_t>)
            return ValueType::Int32;
        else if constexpr (std::is_same_v<V, std::int64_t>)
            return ValueType::Int64;
        else if constexpr (std::is_same_v<V, Date>)
            return ValueType::DateTime;
        else if constexpr (DescribedEnumeration<V>)
            return ValueType::Enumeration;
        else if constexpr (IsImage<V>())
            return ValueType::Image;
        else if constexpr (DescribedRecord<V>)
            return ValueType::Record;
        else
            return ValueType::RecordList;
    }

    // Does not return. It receives the member's name when a value holds an alternative the member
    // cannot take.
    [[noreturn]] void ThrowWrongMemberValue(const std::string& member);

    // Converts a member value into a MemberValue.
    template <typename V> MemberValue ToMemberValue(const V& value)
    {
        // Enumerations travel as int64.
        if constexpr (std::is_enum_v<V>) {
            return EnumerationToInt64(value);
        } else if constexpr (IsImage<V>()) {
            // An empty image becomes monostate rather than a Ref holding null.
            if (!value)
                return std::monostate {};
            return Ref<UIImage>(value);
        } else {
            // Every other type keeps its exact alternative, so an int32 field yields an int32
            // value, not an int64 one.
            return MemberValue(std::in_place_type<V>, value);
        }
    }

    // Converts a MemberValue back into the member's type, throwing when the alternative does not
    // fit.
    template <typename V> V FromMemberValue(const MemberValue& value, const std::string& member)
    {
        // An int64 or enumeration member accepts either integer width: an int32 alternative of 7
        // becomes 7. An int32 member falls to the final branch and needs an exact int32.
        if constexpr (std::is_enum_v<V> || std::is_same_v<V, std::int64_t>) {
            std::int64_t number;
            if (const auto* wide = std::get_if<std::int64_t>(&value))
                number = *wide;
            else if (const auto* narrow = std::get_if<std::int32_t>(&value))
                number = *narrow;
            else
                ThrowWrongMemberValue(member);
            // Enumerations are rebuilt from the widened number through EnumerationFromInt64.
            if constexpr (std::is_enum_v<V>)
                return EnumerationFromInt64<V>(number);
            else
                return number;
        } else if constexpr (IsImage<V>()) {
            // Monostate reads back as an empty image. Any other non-image alternative throws.
            if (std::holds_alternative<std::monostate>(value))
                return V();
            const auto* image = std::get_if<Ref<UIImage>>(&value);
            if (!image)
                ThrowWrongMemberValue(member);
            // The value is rebuilt from the shared pointer, which works whether V is Ref<UIImage>
            // or std::shared_ptr<UIImage>.
            return V(image->Shared());
        } else {
            const V* exact = std::get_if<V>(&value);
            if (!exact)
                ThrowWrongMemberValue(member);
            return *exact;
        }
    }

    // The same, taking a text out of the value instead of copying it.
    template <typename V> V FromMemberValue(MemberValue&& value, const std::string& member)
    {
        // For text, the string is moved out of the variant, so the caller's MemberValue is left
        // holding a moved-from string.
        if constexpr (std::is_same_v<V, std::string>) {
            auto* text = std::get_if<std::string>(&value);
            if (!text)
                ThrowWrongMemberValue(member);
            return std::move(*text);
        } else {
            // All other types delegate to the const overload, which copies.
            return FromMemberValue<V>(static_cast<const MemberValue&>(value), member);
        }
    }

    // Converts a mark parameter. bool is tested first because bool is integral and would otherwise
    // be widened. Other integers become int64 and floating values become double. Anything else
    // becomes a std::string: Mark("RowCaption", "Caption") stores one text parameter, and
    // Mark("X", 3) stores int64 3.
    template <typename P> MarkParameter ToMarkParameter(P&& parameter)
    {
        using D = std::remove_cvref_t<P>;
        if constexpr (std::is_same_v<D, bool>)
            return parameter;
        else if constexpr (std::is_integral_v<D>)
            return static_cast<std::int64_t>(parameter);
        else if constexpr (std::is_floating_point_v<D>)
            return static_cast<double>(parameter);
        else
            return std::string(std::forward<P>(parameter));
    }

} // namespace detail

// References to described records and lists of them.
template <DescribedRecord T> RecordRef RecordOf(T& record)
{
    // Pairs T's description with the record's address.
    return RecordRef(RecordTypeOf<T>(), &record);
}
template <DescribedRecord T> ConstRecordRef RecordOf(const T& record)
{
    return ConstRecordRef(RecordTypeOf<T>(), &record);
}
// A list reference carries the element type's description, not the list type's, together with the
// operations table. The same call therefore serves both by-value and shared-pointer vectors.
template <typename List>
requires detail::RecordListTraits<List>::value RecordListRef RecordListOf(List& list)
{
    return RecordListRef(RecordTypeOf<typename detail::RecordListTraits<List>::Element>(), &list,
        detail::ListOperations<List>());
}
template <typename List>
requires detail::RecordListTraits<List>::value ConstRecordListRef RecordListOf(const List& list)
{
    return ConstRecordListRef(RecordTypeOf<typename detail::RecordListTraits<List>::Element>(),
        &list, detail::ListOperations<List>());
}

// Builds the description of record type T, member by member in declaration order (see the
// example above). Mark adds a mark to the member added last.
template <typename T> class RecordDescription : public RecordType {
public:
    // typeid(T) ties the description to its C++ type; the name is the one the description reports.
    explicit RecordDescription(std::string name)
        : RecordType(std::move(name), typeid(T))
    {
    }

    // A data member, read and written in place (read-only when it is const).
    template <typename Declared, typename C>
    RecordDescription& Field(std::string memberName, Declared C::*field)
    {
        // The member pointer may belong to a base C of T; it is applied through a static_cast to
        // T*.
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the record type");
        using V = std::remove_const_t<Declared>;
        static_assert(detail::IsSupportedMember<V>,
            "members are texts, float, bool, int32, int64, Date, described enumerations, "
            "images, described records and lists of them");
        // Start fills in the name, kind and owner; the type and accessors are chosen below.
        MemberDescription member = Start(std::move(memberName), MemberKind::Field);
        member.type = detail::Classify<V>();
        // A nested record exposes only an address accessor. Its members are then reached through
        // its own description.
        if constexpr (DescribedRecord<V>) {
            // Storing &RecordTypeOf<V> rather than its result means V's description is built only
            // when this pointer is called.
            member.record = &RecordTypeOf<V>;
            member.nested = [field](void* record) -> void* {
                return const_cast<V*>(&(static_cast<T*>(record)->*field));
            };
        } else if constexpr (detail::RecordListTraits<V>::value) {
            member.record = &RecordTypeOf<typename detail::RecordListTraits<V>::Element>;
            // Each call builds a fresh RecordListRef over the field in the given record.
            member.list = [field](void* record) {
                return RecordListOf(const_cast<V&>(static_cast<T*>(record)->*field));
            };
        } else {
            if constexpr (std::is_enum_v<V>)
                member.enumeration = &EnumerationTypeOf<V>;
            // Scalar members get a read closure. A write closure is added only when the field is
            // not const.
            member.read = [field](const void* record) {
                return detail::ToMemberValue<V>(static_cast<const T*>(record)->*field);
            };
            if constexpr (!std::is_const_v<Declared>) {
                // Captures a copy of the name for failure messages. Taking the value by rvalue
                // lets a text be moved into the field.
                member.write = [field, name = member.name](void* record, MemberValue&& value) {
                    static_cast<T*>(record)->*field
                        = detail::FromMemberValue<V>(std::move(value), name);
                };
                // assignText writes a string_view straight into the field without building a
                // MemberValue.
                if constexpr (std::is_same_v<V, std::string>) {
                    member.assignText = [field](void* record, std::string_view text) {
                        (static_cast<T*>(record)->*field).assign(text);
                    };
                }
            }
        }
        // Members keep the order of the calls, and Mark relies on back() being the member just
        // added.
        members.push_back(std::move(member));
        return *this;
    }

    // A read-only property: a getter callable with a const T& (a const member function or a
    // callable taking const T&).
    template <typename Get> RecordDescription& Property(std::string memberName, Get getter)
    {
        return AddProperty(std::move(memberName), std::move(getter), nullptr);
    }
    // A property with a setter callable with (T&, value).
    template <typename Get, typename Set>
    RecordDescription& Property(std::string memberName, Get getter, Set setter)
    {
        return AddProperty(std::move(memberName), std::move(getter), std::move(setter));
    }

    // Precondition: at least one member has been added. The check is an assert, so it only runs in
    // builds without NDEBUG.
    template <typename... P> RecordDescription& Mark(std::string markName, P&&... parameters)
    {
        assert(!members.empty() && "a mark follows the member it belongs to");
        members.back().marks.push_back(platform::Mark {
            std::move(markName), { detail::ToMarkParameter(std::forward<P>(parameters))... } });
        return *this;
    }

private:
    // Builds an empty member entry with the name and kind set.
    MemberDescription Start(std::string memberName, MemberKind kind)
    {
        MemberDescription member;
        member.name = std::move(memberName);
        member.kind = kind;
        // The owner is always T, even for a field declared in a base class.
        member.owner = typeid(T);
        return member;
    }

    // V is the getter's result stripped of reference and cv, so a getter returning const
    // std::string& gives a text member.
    template <typename Get, typename Set>
    RecordDescription& AddProperty(std::string memberName, Get getter, Set setter)
    {
        using V = std::remove_cvref_t<std::invoke_result_t<Get&, const T&>>;
        static_assert(detail::IsSupportedMember<V>,
            "members are texts, float, bool, int32, int64, Date, described enumerations, "
            "images, described records and lists of them");
        // Nested records and lists are reached by address, which a getter's returned value cannot
        // provide.
        static_assert(!DescribedRecord<V> && !detail::RecordListTraits<V>::value,
            "nested records and lists are fields");
        MemberDescription member = Start(std::move(memberName), MemberKind::Property);
        member.type = detail::Classify<V>();
        if constexpr (std::is_enum_v<V>)
            member.enumeration = &EnumerationTypeOf<V>;
        // std::invoke accepts both a member function pointer and a callable taking const T&.
        member.read = [getter = std::move(getter)](const void* record) {
            return detail::ToMemberValue<V>(std::invoke(getter, *static_cast<const T*>(record)));
        };
        // The one-argument Property passes nullptr, so Set is std::nullptr_t and no write closure
        // is made, leaving the property read-only.
        if constexpr (!std::is_same_v<Set, std::nullptr_t>) {
            member.write = [setter = std::move(setter), name = member.name](
                               void* record, MemberValue&& value) {
                std::invoke(setter, *static_cast<T*>(record),
                    detail::FromMemberValue<V>(std::move(value), name));
            };
        }
        members.push_back(std::move(member));
        return *this;
    }
};

} // namespace platform
