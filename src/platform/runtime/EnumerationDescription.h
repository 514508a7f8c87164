#pragma once

#include "platform/foundation/Failure.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Names a C++ type in the description hooks below and in RecordDescription.h.
template <typename T> struct TypeTag {
};

// An enumeration's named members in declaration order, with their values as 64-bit integers.
// Immutable once built; safe from any thread.
class EnumerationType {
public:
    struct Member {
        std::string name;
        std::int64_t value;
        // What a person is shown for the member, when it is not made from the name.
        std::optional<std::string> caption;
    };

    explicit EnumerationType(std::string name)
        : name(std::move(name))
    {
    }

    const std::string& Name() const { return name; }
    const std::vector<Member>& Members() const { return members; }

    // The member at a position of the declaration order; outside it an argument-out-of-range
    // failure.
    const Member& MemberAt(std::size_t index) const
    {
        if (index >= members.size())
            throw Failure(FailureKind::ArgumentOutOfRange,
                "enumeration " + name + " has no member at position " + std::to_string(index));
        return members[index];
    }
    // The member of that exact name (names compare case-sensitively), or null.
    const Member* FindByName(std::string_view memberName) const
    {
        for (const Member& member : members) {
            if (member.name == memberName)
                return &member;
        }
        return nullptr;
    }
    // The first member of that value, or null.
    const Member* FindByValue(std::int64_t value) const
    {
        for (const Member& member : members) {
            if (member.value == value)
                return &member;
        }
        return nullptr;
    }

protected:
    std::string name;
    std::vector<Member> members;
};

// Describes a C++ enumeration E:
//
//   const platform::EnumerationType& DescribeEnumeration(platform::TypeTag<ServerSlot>)
//   {
//       static const platform::EnumerationType type
//           = platform::EnumerationDescription<ServerSlot>("ServerSlot")
//                 .Member("server1", ServerSlot::server1, "Server 1")
//                 .Member("server2", ServerSlot::server2, "Server 2");
//       return type;
//   }
//
// Declare that function beside E (same namespace) so record descriptions find it.
template <typename E> class EnumerationDescription : public EnumerationType {
    static_assert(std::is_enum_v<E>);

public:
    explicit EnumerationDescription(std::string name)
        : EnumerationType(std::move(name))
    {
    }

    EnumerationDescription& Member(
        std::string memberName, E value, std::optional<std::string> caption = std::nullopt)
    {
        members.push_back({ std::move(memberName), EnumerationToInt64(value), std::move(caption) });
        return *this;
    }

    static std::int64_t EnumerationToInt64(E value)
    {
        return static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(value));
    }
};

// The value of an enumeration as a 64-bit integer and back. A number outside E's underlying
// type is an argument-out-of-range failure (a number inside it that names no member is allowed,
// as for any C++ enumeration).
template <typename E> std::int64_t EnumerationToInt64(E value)
{
    return EnumerationDescription<E>::EnumerationToInt64(value);
}

template <typename E> E EnumerationFromInt64(std::int64_t value)
{
    using Underlying = std::underlying_type_t<E>;
    if (!std::in_range<Underlying>(value))
        throw Failure(FailureKind::ArgumentOutOfRange,
            std::to_string(value) + " is outside the enumeration's range");
    return static_cast<E>(static_cast<Underlying>(value));
}

template <typename E>
concept DescribedEnumeration = std::is_enum_v<E> && requires
{
    {
        DescribeEnumeration(TypeTag<E> {})
        } -> std::same_as<const EnumerationType&>;
};

} // namespace platform
