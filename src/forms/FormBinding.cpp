/*
 * Turns a described record into form rows and writes the rows' values back into it. The
 * constructor makes builtRoot and calls BuildForm, which walks the record's members in order,
 * applies each member's marks and asks MakeRow for a row chosen by the member's value type; a
 * nested record recurses into BuildForm with a root of its own. Each row made is paired with its
 * member and target record in boundMembers, which CollectValues later walks to write values back
 * and Release empties once. TapCalls marks become row actions through a TapHolder that looks the
 * operation up on the callbacks object's class.
 */
#include "forms/FormBinding.h"

#include "forms/CheckboxElement.h"
#include "forms/DateTimeElement.h"
#include "forms/FormSection.h"
#include "forms/ImageElement.h"
#include "forms/MultilineTextElement.h"
#include "forms/RadioChoiceGroup.h"
#include "forms/RadioElement.h"
#include "forms/SliderElement.h"
#include "forms/SwitchElement.h"
#include "forms/TextElement.h"
#include "forms/TextEntryElement.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Text.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UILabel.h"

#include <cmath>
#include <limits>

using platform::Failure;
using platform::FailureKind;
using platform::Mark;
using platform::MarkParameter;
using platform::MemberDescription;
using platform::MemberValue;
using platform::ValueType;

namespace {

// Reads an optional text parameter: an index past the end gives null, so a mark may leave trailing
// texts out, but a parameter that is present and not a text is an invalid-cast failure.
const std::string* TextParameter(const Mark& mark, std::size_t index)
{
    if (index >= mark.parameters.size())
        return nullptr;
    if (const auto* text = std::get_if<std::string>(&mark.parameters[index]))
        return text;
    throw Failure(FailureKind::InvalidCast,
        "parameter " + std::to_string(index) + " of the " + mark.name + " mark is not a text");
}

std::optional<std::string> OptionalText(const Mark& mark, std::size_t index)
{
    const std::string* text = TextParameter(mark, index);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Accepts a real or a whole-number parameter, widening the whole number to double; unlike a text,
// a missing number is a failure.
double NumberParameter(const Mark& mark, std::size_t index)
{
    if (index < mark.parameters.size()) {
        const MarkParameter& parameter = mark.parameters[index];
        if (const auto* real = std::get_if<double>(&parameter))
            return *real;
        if (const auto* whole = std::get_if<std::int64_t>(&parameter))
            return static_cast<double>(*whole);
    }
    throw Failure(FailureKind::InvalidCast,
        "parameter " + std::to_string(index) + " of the " + mark.name + " mark is not a number");
}

// Accepts only whole-number parameters that fit in int: 40 passes, while 3000000000 or the real
// 2.0 is an invalid-cast failure.
int WholeParameter(const Mark& mark, std::size_t index)
{
    if (index < mark.parameters.size()) {
        if (const auto* whole = std::get_if<std::int64_t>(&mark.parameters[index])) {
            if (*whole >= std::numeric_limits<int>::min()
                && *whole <= std::numeric_limits<int>::max())
                return static_cast<int>(*whole);
        }
    }
    throw Failure(FailureKind::InvalidCast,
        "parameter " + std::to_string(index) + " of the " + mark.name
            + " mark is not a whole number");
}

// Formats a member as its name followed by its type name in parentheses, for failure messages.
std::string Describe(const MemberDescription& member)
{
    return member.Name() + " (" + std::string(platform::ValueTypeName(member.Type())) + ")";
}

} // namespace

// What the tap actions of one record walk call. The callbacks object is held weakly: it is
// normally the owner of the binding, so a strong reference from the rows would keep both alive.
class FormBinding::TapHolder {
public:
    // The class is taken once here, while the callbacks object is still held strongly; with no
    // callbacks it stays null and every MakeAction fails.
    explicit TapHolder(const std::shared_ptr<platform::Object>& callbacks)
        : callbacks(callbacks)
        , callbacksClass(callbacks ? &callbacks->Class() : nullptr)
    {
    }

    // Instance operations win over class operations of the same name. The instance action holds
    // the callbacks weakly and does nothing once that object is gone; the class action calls the
    // class itself. A name neither answers fails while the form is built, not when the row is
    // tapped.
    ActionList::Action MakeAction(const std::string& operation) const
    {
        if (!callbacksClass)
            throw Failure(FailureKind::InvalidOperation, std::string(NoCallbacksMessage));
        if (callbacksClass->InstancesRespondToSelector(operation)) {
            return [target = callbacks, operation] {
                if (auto object = target.lock())
                    object->PerformWithArguments(operation, {});
            };
        }
        if (callbacksClass->RespondsToClassSelector(operation)) {
            return
                [type = callbacksClass, operation] { type->PerformClassSelector(operation, {}); };
        }
        throw Failure(
            FailureKind::InvalidOperation, std::string(UnknownOperationMessage) + operation);
    }

private:
    std::weak_ptr<platform::Object> callbacks;
    const platform::ClassInfo* callbacksClass;
};

FormBinding::FormBinding(const std::shared_ptr<platform::Object>& callbacks,
    platform::RecordRef record, std::optional<std::string> title)
{
    if (record.IsNothing())
        throw Failure(FailureKind::ArgumentNone, std::string(RecordParameterName));
    // The list must exist before BuildForm runs, because BuildForm treats a missing list as a
    // released binding.
    boundMembers.emplace();
    builtRoot = std::make_shared<FormRoot>(std::move(title));
    BuildForm(callbacks, record, builtRoot);
}

void FormBinding::BuildForm(const std::shared_ptr<platform::Object>& callbacks,
    platform::RecordRef record, const std::shared_ptr<FormRoot>& root)
{
    if (record.IsNothing())
        throw Failure(FailureKind::ArgumentNone, std::string(RecordParameterName));
    if (!boundMembers)
        throw Failure(FailureKind::InvalidOperation, "the form binding was released");

    // One holder per BuildForm call, shared by the actions of this record's rows; a nested
    // record's walk makes its own.
    auto taps = std::make_shared<TapHolder>(callbacks);
    std::shared_ptr<FormSection> section;

    // Rows gather into the current section until a NewSection mark; rows before any such mark go
    // into a plain section made for the first row.
    for (const MemberDescription& member : record.Type().Members()) {
        bool skip = false;
        std::optional<std::string> caption;
        for (const Mark& mark : member.Marks()) {
            if (mark.name == "SkipMember") {
                skip = true;
            } else if (mark.name == "RowCaption") {
                caption = OptionalText(mark, 0);
            } else if (mark.name == "NewSection") {
                // The section in progress is closed before the new one opens; while none exists
                // yet AddSection ignores the null, so a NewSection on the first member adds no
                // empty section. Caption and footer are both optional.
                root->AddSection(section);
                section
                    = std::make_shared<FormSection>(OptionalText(mark, 0), OptionalText(mark, 1));
            }
        }
        // Marks are read before the skip, so a skipped member's NewSection mark still starts a
        // section.
        if (skip)
            continue;
        // Without RowCaption the caption comes from the member name, e.g. firstName gives First
        // Name.
        if (!caption)
            caption = CaptionFromName(member.Name());
        if (!section)
            section = std::make_shared<FormSection>();

        // A member type without a row kind makes MakeRow fail, which stops the whole build.
        std::shared_ptr<FormElement> row = MakeRow(taps, callbacks, member, record, *caption);
        if (row) {
            section->AddRow(row);
            // A nested record's rows are recorded while MakeRow builds it, so they come before the
            // nested root's own entry in boundMembers.
            boundMembers->emplace_back(row, BoundMember { &member, record });
        }
    }
    // Closes the last section; if every member was skipped and no NewSection was seen, section is
    // null and AddSection adds nothing.
    root->AddSection(section);
}

std::shared_ptr<FormElement> FormBinding::MakeRow(const std::shared_ptr<TapHolder>& taps,
    const std::shared_ptr<platform::Object>& callbacks, const MemberDescription& member,
    platform::RecordRef record, const std::string& caption)
{
    switch (MemberValueType(member)) {
    case ValueType::Text: {
        const Mark* entry = nullptr;
        bool secure = false;
        bool multiline = false;
        ActionList::Action tap;
        // AsPassword outranks AsTextEntry in either order: a password mark always takes the entry
        // slot, a text-entry mark only while no password mark was seen, and the placeholder comes
        // from the winning mark. With several TapCalls marks the last one wins.
        for (const Mark& mark : member.Marks()) {
            if (mark.name == "AsPassword") {
                entry = &mark;
                secure = true;
            } else if (mark.name == "AsTextEntry") {
                if (!secure)
                    entry = &mark;
            } else if (mark.name == "AsMultiline") {
                multiline = true;
            }
            if (mark.name == "TapCalls") {
                const std::string* operation = TextParameter(mark, 0);
                if (!operation)
                    throw Failure(FailureKind::ArgumentNone,
                        "the TapCalls mark of " + member.Name() + " names no operation");
                // Resolving the action here makes an unknown operation or missing callbacks fail
                // during the build, even for a row that then turns out to be a text entry.
                tap = taps->MakeAction(*operation);
            }
        }
        auto value = std::get<std::string>(ReadMember(member, record));
        if (entry) {
            if (tap)
                throw Failure(FailureKind::InvalidCast,
                    member.Name() + " is a text entry row, which cannot call an operation");
            return std::make_shared<TextEntryElement>(
                caption, OptionalText(*entry, 0), std::move(value), secure);
        }
        // AsMultiline only picks the kind of read-only text row; a tap action goes on either kind.
        std::shared_ptr<TextElement> text = multiline
            ? std::make_shared<MultilineTextElement>(caption, std::move(value))
            : std::make_shared<TextElement>(caption, std::move(value));
        if (tap)
            text->AddActivated(std::move(tap));
        return text;
    }
    case ValueType::Float32: {
        // The slider keeps its default bounds unless a SliderRange mark supplies minimum, maximum
        // and decimals; a mark lacking any of the three fails the build, and with several marks
        // the last one wins.
        auto slider
            = std::make_shared<SliderElement>(0, std::get<float>(ReadMember(member, record)));
        for (const Mark& mark : member.Marks()) {
            if (mark.name != "SliderRange")
                continue;
            slider->Minimum = static_cast<float>(NumberParameter(mark, 0));
            slider->Maximum = static_cast<float>(NumberParameter(mark, 1));
            slider->Decimals = WholeParameter(mark, 2);
        }
        return slider;
    }
    case ValueType::Bool: {
        bool value = std::get<bool>(ReadMember(member, record));
        // AsCheckbox gives a checkbox with its caption on the left; otherwise the member becomes a
        // switch.
        if (member.HasMark("AsCheckbox")) {
            auto checkbox = std::make_shared<CheckboxElement>(caption, value, std::nullopt);
            checkbox->CaptionAlignment = platform::UITextAlignmentLeft;
            return checkbox;
        }
        return std::make_shared<SwitchElement>(caption, value);
    }
    case ValueType::DateTime: {
        auto value = std::get<platform::Date>(ReadMember(member, record));
        // AsDateOnly is checked before AsTimeOnly, so a member with both marks gets a date row.
        if (member.HasMark("AsDateOnly"))
            return std::make_shared<DateElement>(caption, value);
        if (member.HasMark("AsTimeOnly"))
            return std::make_shared<TimeElement>(caption, value);
        return std::make_shared<DateTimeElement>(caption, value);
    }
    case ValueType::Enumeration: {
        auto value = std::get<std::int64_t>(ReadMember(member, record));
        // Each enumeration name becomes a radio row, captioned by its own caption or by one made
        // from its name. A stored value matching no name leaves the first choice selected: with
        // names A=1 and B=2 and a value of 5, selected stays 0.
        const auto& names = member.Enumeration().Members();
        auto choices = std::make_shared<FormSection>();
        int selected = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The last equal member wins, so aliases select the later name.
            if (names[i].value == value)
                selected = static_cast<int>(i);
            auto radio = std::make_shared<RadioElement>(
                names[i].caption.value_or(CaptionFromName(names[i].name)), std::nullopt);
            radio->CaptionAlignment = platform::UITextAlignmentLeft;
            choices->AddRow(radio);
        }
        // The choice root carries the radio group, which is how CollectValues recognises it and
        // maps its selected position back to a named value.
        auto choiceRoot = std::make_shared<FormRoot>(
            caption, std::make_shared<RadioChoiceGroup>(std::nullopt, selected));
        choiceRoot->AddSection(choices);
        return choiceRoot;
    }
    case ValueType::Record: {
        auto nested = std::make_shared<FormRoot>(caption);
        // The nested record's rows are bound to the record member.Nested gives, with the same
        // callbacks as the parent.
        BuildForm(callbacks, member.Nested(record), nested);
        return nested;
    }
    case ValueType::Image: {
        MemberValue value = ReadMember(member, record);
        const auto* image = std::get_if<platform::UIImageRef>(&value);
        // A value that holds no image reference gives the row an empty image.
        return std::make_shared<ImageElement>(image ? *image : platform::UIImageRef());
    }
    // These types have no row kind and fall through to the failure below.
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::RecordList:
        break;
    }
    throw Failure(
        FailureKind::InvalidOperation, "a form has no row for the member " + Describe(member));
}

std::vector<FormBinding::UnwrittenMember> FormBinding::CollectValues()
{
    if (!boundMembers)
        throw Failure(FailureKind::InvalidOperation, "the form binding was released");

    std::vector<UnwrittenMember> unwritten;
    // Each bound row gets one attempt; nested records' rows are in the same list, so one call
    // writes the whole record tree.
    for (const auto& [row, bound] : *boundMembers) {
        const MemberDescription& member = *bound.member;
        std::optional<MemberValue> value;
        std::string refusal;
        // Row kinds are tried in this order; a row matching none, such as a read-only text row or
        // a nested record's root, is passed over without being listed as unwritten.
        if (auto* date = dynamic_cast<DateTimeElement*>(row.get())) {
            value = date->SelectedDate;
        } else if (auto* slider = dynamic_cast<SliderElement*>(row.get())) {
            // A NaN or infinite slider position is refused rather than written.
            if (std::isfinite(slider->Position))
                value = slider->Position;
            else
                refusal = "the slider holds no number";
        } else if (auto* toggle = dynamic_cast<SwitchElement*>(row.get())) {
            value = toggle->IsOn;
        } else if (auto* checkbox = dynamic_cast<CheckboxElement*>(row.get())) {
            value = checkbox->IsChecked;
        } else if (auto* entry = dynamic_cast<TextEntryElement*>(row.get())) {
            // Our text members have no "none": an entry without text is the empty text.
            value = entry->Text.value_or(std::string());
        } else if (auto* picture = dynamic_cast<ImageElement*>(row.get())) {
            // A row still showing its placeholder writes nothing, not the placeholder.
            value = picture->ChosenImage();
        } else if (auto* choice = dynamic_cast<FormRoot*>(row.get());
                   choice && std::dynamic_pointer_cast<RadioChoiceGroup>(choice->choiceGroup)) {
            const auto& names = member.Enumeration().Members();
            // A negative or too-large selection is refused: with 3 names, choice 3 is listed as
            // unwritten.
            int selected = choice->SelectedChoice();
            if (selected >= 0 && static_cast<std::size_t>(selected) < names.size())
                value = names[static_cast<std::size_t>(selected)].value;
            else
                refusal = "choice " + std::to_string(selected) + " is none of the "
                    + std::to_string(names.size()) + " named values";
        } else {
            continue;
        }

        if (value) {
            // A failed write leaves the member as it was and its failure text becomes the reason;
            // a successful write skips the listing.
            try {
                WriteMember(member, bound.target, *value);
                continue;
            } catch (const Failure& failure) {
                refusal = failure.what();
            }
        }
        unwritten.push_back({ member.Name(), std::move(refusal) });
    }
    return unwritten;
}

const FormBinding::BoundMember* FormBinding::BindingOf(const FormElement* row) const
{
    if (!boundMembers)
        return nullptr;
    // Linear search by address over every bound row, nested ones included.
    for (const auto& [element, bound] : *boundMembers) {
        if (element.get() == row)
            return &bound;
    }
    return nullptr;
}

void FormBinding::Release() { Release(true); }

void FormBinding::Release(bool disposing)
{
    // Release(false) and any release after the first do nothing.
    if (!disposing || !boundMembers)
        return;
    // The list is moved out and reset before any row is released, so IsReleased is already true
    // and a Release reached from a row returns at once.
    auto rows = std::move(*boundMembers);
    boundMembers.reset();
    for (const auto& entry : rows)
        entry.first->Release(true);
}

// An underscore becomes a space and each capital after the first character gets a space before it:
// max_value gives Max value, firstName gives First Name, and URL gives U R L.
std::string FormBinding::CaptionFromName(std::string_view name)
{
    if (name.empty())
        return {};
    // The first code point, whatever its length in UTF-8, goes through the locale's case map.
    std::size_t first = 1;
    // Skips UTF-8 continuation bytes (10xxxxxx), so a first code point of several bytes, such as
    // é, is upper-cased as a whole.
    while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80)
        ++first;
    std::string caption = platform::UpperCaseFirst(name.substr(0, first));
    for (char c : name.substr(first)) {
        if (c == '_') {
            caption += ' ';
        } else if (c >= 'A' && c <= 'Z') {
            caption += ' ';
            caption += c;
        } else {
            caption += c;
        }
    }
    return caption;
}

ValueType FormBinding::MemberValueType(const MemberDescription& member) { return member.Type(); }

MemberValue FormBinding::ReadMember(
    const MemberDescription& member, platform::ConstRecordRef object)
{
    return member.Read(object);
}

void FormBinding::WriteMember(
    const MemberDescription& member, platform::RecordRef object, const MemberValue& value)
{
    member.Write(object, value);
}
