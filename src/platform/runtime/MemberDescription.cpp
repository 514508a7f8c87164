/*
 * Implements the checked entry points of a member description and the name lookups of record
 * types. Each accessor first checks, in CheckRecord, that the reference is something and describes
 * the member's owning C++ type. It then checks that the matching function was installed when the
 * record was described, and only then calls that function with the record's raw address. Every
 * failure message names the member.
 */
#include "platform/runtime/MemberDescription.h"

#include "platform/runtime/RecordDescription.h"

namespace platform {

// Readable names for value types, for use in messages.
std::string_view ValueTypeName(ValueType type)
{
    switch (type) {
    case ValueType::Text:
        return "text";
    case ValueType::Float32:
        return "32-bit float";
    case ValueType::Bool:
        return "bool";
    case ValueType::Int32:
        return "32-bit integer";
    case ValueType::Int64:
        return "64-bit integer";
    case ValueType::DateTime:
        return "date-time";
    case ValueType::Enumeration:
        return "enumeration";
    case ValueType::Image:
        return "image";
    case ValueType::Record:
        return "record";
    case ValueType::RecordList:
        return "list of records";
    }
    // The switch has no default, so every enumerator returns above; only a number that is no
    // enumerator, such as a cast integer, reaches this line.
    return "value";
}

// Linear search by exact name; if two marks share a name, the one declared first is returned.
const Mark* MemberDescription::FindMark(std::string_view markName) const
{
    for (const Mark& mark : marks) {
        if (mark.name == markName)
            return &mark;
    }
    return nullptr;
}

const EnumerationType& MemberDescription::Enumeration() const
{
    // The pointer is set only for Enumeration members, so any other member fails here instead of
    // calling null.
    if (!enumeration)
        throw Failure(FailureKind::InvalidOperation, "member " + name + " is no enumeration");
    return enumeration();
}

const RecordType& MemberDescription::Record() const
{
    if (!record)
        throw Failure(FailureKind::InvalidOperation, "member " + name + " holds no records");
    return record();
}

// owner is the C++ type the member was declared on; comparing it with the record's type keeps one
// record type's accessors off another type's memory.
void MemberDescription::CheckRecord(ConstRecordRef target) const
{
    if (target.IsNothing())
        throw Failure(FailureKind::ArgumentNone, "the record of member " + name + " is nothing");
    if (target.Type().CppType() != owner)
        throw Failure(FailureKind::InvalidCast,
            "member " + name + " does not belong to a " + target.Type().Name());
}

MemberValue MemberDescription::Read(ConstRecordRef target) const
{
    CheckRecord(target);
    if (!read)
        throw Failure(FailureKind::InvalidOperation, "member " + name + " is no value");
    return read(target.Address());
}

// Copies the value and forwards to the moving overload, so the checks live in one place.
void MemberDescription::Write(RecordRef target, const MemberValue& value) const
{
    Write(target, MemberValue(value));
}

void MemberDescription::Write(RecordRef target, MemberValue&& value) const
{
    CheckRecord(target);
    if (!write)
        throw Failure(FailureKind::InvalidOperation, "member " + name + " cannot be written");
    write(target.Address(), std::move(value));
}

void MemberDescription::WriteText(RecordRef target, std::string_view text) const
{
    // Without assignText, or for a non-Text member, a string value goes through Write, which does
    // the checks and reports the failure.
    if (!assignText || type != ValueType::Text) {
        Write(target, MemberValue(std::in_place_type<std::string>, text));
        return;
    }
    CheckRecord(target);
    assignText(target.Address(), text);
}

// Shared by both Nested overloads, which differ only in the reference they wrap the address in.
void* MemberDescription::NestedAddress(ConstRecordRef target) const
{
    CheckRecord(target);
    if (!nested)
        throw Failure(FailureKind::InvalidOperation, "member " + name + " is no record");
    // The mutable and read-only forms share one accessor; the read-only form hands the address
    // on as const again.
    return nested(const_cast<void*>(target.Address()));
}

RecordRef MemberDescription::Nested(RecordRef target) const
{
    return RecordRef(Record(), NestedAddress(target));
}

ConstRecordRef MemberDescription::Nested(ConstRecordRef target) const
{
    return ConstRecordRef(Record(), NestedAddress(target));
}

RecordListRef MemberDescription::List(RecordRef target) const
{
    CheckRecord(target);
    if (!list)
        throw Failure(FailureKind::InvalidOperation, "member " + name + " is no list");
    return list(target.Address());
}

ConstRecordListRef MemberDescription::List(ConstRecordRef target) const
{
    CheckRecord(target);
    if (!list)
        throw Failure(FailureKind::InvalidOperation, "member " + name + " is no list");
    // The single accessor returns a mutable list reference, which converts to the read-only form
    // on return.
    return list(const_cast<void*>(target.Address()));
}

const MemberDescription* RecordType::FindMember(std::string_view memberName) const
{
    for (const MemberDescription& member : members) {
        if (member.Name() == memberName)
            return &member;
    }
    return nullptr;
}

namespace detail {

    // Raises the invalid-cast failure for a value whose alternative does not fit the named member.
    void ThrowWrongMemberValue(const std::string& member)
    {
        throw Failure(FailureKind::InvalidCast, "a value of another type for member " + member);
    }

} // namespace detail

} // namespace platform
