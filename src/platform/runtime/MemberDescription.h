#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Ref.h"
#include "platform/runtime/EnumerationDescription.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

namespace platform {

class RecordType;
// The platform's picture (graphics library). Members only hold it, so the runtime needs no more
// than its name and links nothing of graphics.
class UIImage;

// How a member's declared type is classified. Any other C++ type is refused when a record is
// described (a generic walker could not know what to do with it).
enum class ValueType {
    Text, // std::string
    Float32, // float
    Bool, // bool
    Int32, // std::int32_t
    Int64, // std::int64_t
    DateTime, // platform::Date
    Enumeration, // a described C++ enumeration
    Image, // Ref<UIImage> or std::shared_ptr<UIImage>
    Record, // another described record, held by value
    RecordList, // std::vector<R> or std::vector<std::shared_ptr<R>> of a described record R
};

std::string_view ValueTypeName(ValueType type);

enum class MemberKind { Field, Property };

// A generic mark on a member: a name and its parameters. What a mark means belongs to whoever
// reads it (a form builder, a serializer); the platform only keeps them.
using MarkParameter = std::variant<bool, std::int64_t, double, std::string>;
struct Mark {
    std::string name;
    std::vector<MarkParameter> parameters;
};

// A member's value, type-erased. Which alternative a member reads and writes follows its type:
// Text std::string, Float32 float, Bool bool, Int32 std::int32_t, Int64 and Enumeration
// std::int64_t, DateTime Date, Image Ref<UIImage>. std::monostate is nothing: an image member
// without a picture reads as it, and takes it or an empty Ref. Records and lists are not values:
// reach them with Nested and List.
using MemberValue = std::variant<std::monostate, std::string, float, bool, std::int32_t,
    std::int64_t, Date, Ref<UIImage>>;

// A described record somewhere in memory, not owned; mutable (RecordRef) or read-only
// (ConstRecordRef). An empty reference is nothing.
template <bool Mutable> class BasicRecordRef {
public:
    using Pointer = std::conditional_t<Mutable, void*, const void*>;

    BasicRecordRef() = default;
    BasicRecordRef(const RecordType& type, Pointer address)
        : type(&type)
        , address(address)
    {
    }
    operator BasicRecordRef<false>() const requires Mutable
    {
        return type ? BasicRecordRef<false>(*type, address) : BasicRecordRef<false>();
    }

    bool IsNothing() const { return address == nullptr; }
    const RecordType& Type() const;
    Pointer Address() const { return address; }

    // The record as a T; a record of another type is an invalid-cast failure, nothing a
    // used-nothing failure.
    template <typename T> auto& As() const;

private:
    const RecordType* type = nullptr;
    Pointer address = nullptr;
};

using RecordRef = BasicRecordRef<true>;
using ConstRecordRef = BasicRecordRef<false>;

// What a list reference does with the list it refers to; one set per C++ list type.
struct RecordListOperations {
    std::size_t (*size)(const void* list);
    void* (*at)(void* list, std::size_t index); // null for an empty shared_ptr element
    void* (*append)(void* list); // adds a default-constructed element
    void (*clear)(void* list);
};

// A list of described records somewhere in memory, not owned.
template <bool Mutable> class BasicRecordListRef {
public:
    using Pointer = std::conditional_t<Mutable, void*, const void*>;

    BasicRecordListRef(
        const RecordType& elementType, Pointer list, const RecordListOperations& operations)
        : elementType(&elementType)
        , list(list)
        , operations(&operations)
    {
    }
    operator BasicRecordListRef<false>() const requires Mutable
    {
        return BasicRecordListRef<false>(*elementType, list, *operations);
    }

    const RecordType& ElementType() const { return *elementType; }
    std::size_t Size() const { return operations->size(list); }
    // The element at the index (nothing for an empty shared_ptr element); outside the list an
    // argument-out-of-range failure.
    BasicRecordRef<Mutable> At(std::size_t index) const
    {
        if (index >= Size())
            throw Failure(
                FailureKind::ArgumentOutOfRange, "no list element at " + std::to_string(index));
        void* element = operations->at(const_cast<void*>(list), index);
        if (!element)
            return {};
        return BasicRecordRef<Mutable>(*elementType, element);
    }
    // Appends a new element from its type's parameterless constructor and returns it.
    RecordRef Append() const requires Mutable
    {
        return RecordRef(*elementType, operations->append(list));
    }
    void Clear() const requires Mutable { operations->clear(list); }

private:
    const RecordType* elementType;
    Pointer list;
    const RecordListOperations* operations;
};

using RecordListRef = BasicRecordListRef<true>;
using ConstRecordListRef = BasicRecordListRef<false>;

// One member of a described record. Immutable once built; safe from any thread (reading and
// writing a record are as safe as touching that record).
class MemberDescription {
public:
    const std::string& Name() const { return name; }
    MemberKind Kind() const { return kind; }
    ValueType Type() const { return type; }
    // A property without a setter; fields and nested records are always writable.
    bool IsReadOnly() const
    {
        return !write && (type != ValueType::Record && type != ValueType::RecordList);
    }

    const std::vector<Mark>& Marks() const { return marks; }
    const Mark* FindMark(std::string_view markName) const;
    bool HasMark(std::string_view markName) const { return FindMark(markName) != nullptr; }

    // The enumeration of an Enumeration member; for other members an invalid-operation failure.
    const EnumerationType& Enumeration() const;
    // The record type of a Record member, or the element type of a RecordList member; for other
    // members an invalid-operation failure.
    const RecordType& Record() const;

    // Reads or writes a value member (every type but Record and RecordList, which are an
    // invalid-operation failure). A record of another type is an invalid-cast failure, nothing
    // an argument-none failure. Writing a read-only member is an invalid-operation failure; a
    // value of the wrong alternative an invalid-cast failure; an enumeration number outside the
    // C++ type's range an argument-out-of-range failure.
    MemberValue Read(ConstRecordRef record) const;
    void Write(RecordRef record, const MemberValue& value) const;
    // The same, moving a text into the record.
    void Write(RecordRef record, MemberValue&& value) const;
    // Writes a Text member from a view of its text, failing as Write does (a member of another
    // type is an invalid-cast failure). A field takes the text into the storage it already has,
    // so a reader filling many records makes no string per value.
    void WriteText(RecordRef record, std::string_view text) const;

    // The nested record of a Record member, in place.
    RecordRef Nested(RecordRef record) const;
    ConstRecordRef Nested(ConstRecordRef record) const;
    // The list of a RecordList member, in place.
    RecordListRef List(RecordRef record) const;
    ConstRecordListRef List(ConstRecordRef record) const;

private:
    template <typename T> friend class RecordDescription;

    void CheckRecord(ConstRecordRef record) const;
    void* NestedAddress(ConstRecordRef record) const;

    std::string name;
    MemberKind kind = MemberKind::Field;
    ValueType type = ValueType::Text;
    std::type_index owner = typeid(void);
    std::vector<Mark> marks;
    const EnumerationType& (*enumeration)() = nullptr;
    const RecordType& (*record)() = nullptr;
    std::function<MemberValue(const void*)> read;
    std::function<void(void*, MemberValue&&)> write; // may take the value's text
    std::function<void(void*, std::string_view)> assignText; // Text fields only
    std::function<void*(void*)> nested;
    std::function<RecordListRef(void*)> list;
};

// A described record type: its members in declaration order. Immutable once built; safe from
// any thread. Built with RecordDescription (RecordDescription.h).
class RecordType {
public:
    const std::string& Name() const { return name; }
    const std::vector<MemberDescription>& Members() const { return members; }
    // The member of that name, or null.
    const MemberDescription* FindMember(std::string_view memberName) const;
    // The C++ type it describes.
    std::type_index CppType() const { return cppType; }

protected:
    RecordType(std::string name, std::type_index cppType)
        : name(std::move(name))
        , cppType(cppType)
    {
    }

    std::string name;
    std::type_index cppType;
    std::vector<MemberDescription> members;
};

template <bool Mutable> const RecordType& BasicRecordRef<Mutable>::Type() const
{
    if (!type)
        throw Failure(FailureKind::UsedNothing, "a record reference was nothing");
    return *type;
}

template <bool Mutable> template <typename T> auto& BasicRecordRef<Mutable>::As() const
{
    if (!address)
        throw Failure(FailureKind::UsedNothing, "a record reference was nothing");
    if (type->CppType() != std::type_index(typeid(T)))
        throw Failure(FailureKind::InvalidCast, "the record is a " + type->Name());
    if constexpr (Mutable)
        return *static_cast<T*>(address);
    else
        return *static_cast<const T*>(address);
}

} // namespace platform
