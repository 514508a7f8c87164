#pragma once

#include "forms/FormElement.h"
#include "forms/FormRoot.h"
#include "platform/runtime/MemberDescription.h"
#include "platform/runtime/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Builds a form from a described record: one row per member, chosen by the member's type and
// marks, grouped into sections under builtRoot. A member holding another record becomes a
// nested root built the same way; an enumeration becomes a choice list. CollectValues writes
// the rows' values back into the record tree.
//
// The marks read here (names and parameters as the record description gives them):
//   SkipMember, RowCaption(text), NewSection([caption[, footer]]), AsTextEntry(placeholder),
//   AsPassword(placeholder), AsMultiline, TapCalls(operation), AsCheckbox, AsDateOnly,
//   AsTimeOnly, SliderRange(minimum, maximum, decimals).
//
// Main thread only: the rows are interface objects.
class FormBinding {
public:
    struct BoundMember {
        const platform::MemberDescription* member;
        // The record whose member the row shows: the top record or a nested one, in place.
        platform::RecordRef target;
    };

    // A row whose value could not go into its member; the member kept its value.
    struct UnwrittenMember {
        std::string memberName;
        std::string reason;
    };

    // A nothing record is an argument-none failure. The record must outlive the binding: the
    // rows remember where its members are. TapCalls operations are looked up on callbacks
    // (which the binding does not keep alive: it usually owns the binding).
    FormBinding(const std::shared_ptr<platform::Object>& callbacks, platform::RecordRef record,
        std::optional<std::string> title);
    virtual ~FormBinding() = default;
    FormBinding(const FormBinding&) = delete;
    FormBinding& operator=(const FormBinding&) = delete;

    // Fills root with the rows of record's members; nested records add their own roots.
    void BuildForm(const std::shared_ptr<platform::Object>& callbacks, platform::RecordRef record,
        const std::shared_ptr<FormRoot>& root);

    // Copies every row's current value into its member. A value that cannot be converted into
    // its member leaves that member as it was and is listed in the result; every other member
    // is still written. After Release an invalid-operation failure.
    std::vector<UnwrittenMember> CollectValues();

    // Releases every bound row (nested roots and their rows included), once; the top root and
    // its sections are left to whoever shows them.
    void Release();
    virtual void Release(bool disposing);

    bool IsReleased() const { return !boundMembers.has_value(); }
    // The member a row shows, or null.
    const BoundMember* BindingOf(const FormElement* row) const;

    static std::string CaptionFromName(std::string_view name);
    // Described records list only fields and properties, so every member has a value type.
    static platform::ValueType MemberValueType(const platform::MemberDescription& member);
    static platform::MemberValue ReadMember(
        const platform::MemberDescription& member, platform::ConstRecordRef object);
    static void WriteMember(const platform::MemberDescription& member, platform::RecordRef object,
        const platform::MemberValue& value);

    std::shared_ptr<FormRoot> builtRoot;
    // In the order the rows were made, each row once; none after Release.
    std::optional<std::vector<std::pair<std::shared_ptr<FormElement>, BoundMember>>> boundMembers;

    static constexpr std::string_view RecordParameterName = "record";
    static constexpr std::string_view NoCallbacksMessage
        = "A row calls an operation but the form has no object to call it on";
    static constexpr std::string_view UnknownOperationMessage
        = "The form's callbacks object has no public operation named ";

private:
    class TapHolder;
    std::shared_ptr<FormElement> MakeRow(const std::shared_ptr<TapHolder>& taps,
        const std::shared_ptr<platform::Object>& callbacks,
        const platform::MemberDescription& member, platform::RecordRef record,
        const std::string& caption);
};
