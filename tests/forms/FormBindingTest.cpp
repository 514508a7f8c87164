/*
 * Tests FormBinding, which reads a described record and builds a FormRoot with rows for members,
 * the kind of each row chosen by the member's type and marks. It keeps a binding from each row to
 * its member and writes row values back into the record when CollectValues is called, returning
 * the members it could not write. Records and enumerations are described through DescribeRecord
 * and DescribeEnumeration overloads picked by TypeTag, and Callbacks registers the instance and
 * class operations that TapCalls marks name. Dump flattens a record tree to text so whole records
 * compare before and after collecting. Most tests bind directly; the FormScreen ones edit the
 * shown form through taps.
 */
#include "FormTestSupport.h"

#include "core/AppSettings.h"
#include "forms/CheckboxElement.h"
#include "forms/DateTimeElement.h"
#include "forms/FormBinding.h"
#include "forms/ImageElement.h"
#include "forms/MultilineTextElement.h"
#include "forms/RadioChoiceGroup.h"
#include "forms/RadioElement.h"
#include "forms/SliderElement.h"
#include "forms/SwitchElement.h"
#include "forms/TextElement.h"
#include "forms/TextEntryElement.h"
#include "platform/foundation/Failure.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/runtime/RecordDescription.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

using namespace platform;

namespace {

enum class Tone : std::int32_t { Low = 0, Middle = 1, High = 2 };

const EnumerationType& DescribeEnumeration(TypeTag<Tone>)
{
    // The third argument to Member is a caption, so Middle's radio row shows "Medium pitch"
    // instead of its name.
    static const EnumerationType type = EnumerationDescription<Tone>("Tone")
                                            .Member("Low", Tone::Low)
                                            .Member("Middle", Tone::Middle, "Medium pitch")
                                            .Member("High", Tone::High);
    return type;
}

// Two names for one value: the later name is the one shown chosen.
enum class Level : std::int32_t { Off = 0, Silent = 1, Mute = 1, On = 2 };

// The radio rows still list all four names in declaration order, so index 1 is Silent and index 2
// is Mute.
const EnumerationType& DescribeEnumeration(TypeTag<Level>)
{
    static const EnumerationType type = EnumerationDescription<Level>("Level")
                                            .Member("Off", Level::Off)
                                            .Member("Silent", Level::Silent)
                                            .Member("Mute", Level::Mute)
                                            .Member("On", Level::On);
    return type;
}

struct Endpoint {
    std::string host = "music.local";
    bool secure = false;
};

// host becomes a text entry whose placeholder is the mark's text, and secure, with no mark,
// becomes a switch.
const RecordType& DescribeRecord(TypeTag<Endpoint>)
{
    static const RecordType type = RecordDescription<Endpoint>("Endpoint")
                                       .Field("host", &Endpoint::host)
                                       .Mark("AsTextEntry", "host name")
                                       .Field("secure", &Endpoint::secure);
    return type;
}

// One member of every kind the binder shows, with the marks that change their rows.
struct Sample {
    std::string title = "Mix";
    std::string secret = "pw";
    std::string notes = "long text";
    std::string info = "3 songs";
    std::string hidden = "never shown";
    float volume = 2.5f;
    float ratio = 0.25f;
    bool enabled = true;
    bool agreed = false;
    Date when = Date::FromUnixMilliseconds(1'700'000'000'000);
    Date day = Date::FromUnixMilliseconds(1'600'000'000'000);
    Date hour = Date::FromUnixMilliseconds(1'500'000'000'000);
    Tone tone = Tone::Middle;
    Endpoint endpoint;
};

// Marks follow the Field they apply to. The first four members fill an uncaptioned section. hidden
// gets no row, but its NewSection still opens "Levels", which holds two sliders, a switch and a
// checkbox. when opens "Times" with a footer over three date rows, and tone opens an uncaptioned
// last section that also takes endpoint as a nested form.
const RecordType& DescribeRecord(TypeTag<Sample>)
{
    static const RecordType type = RecordDescription<Sample>("Sample")
                                       .Field("title", &Sample::title)
                                       .Mark("RowCaption", "Name")
                                       .Mark("AsTextEntry", "name it")
                                       .Field("secret", &Sample::secret)
                                       .Mark("AsTextEntry", "plain")
                                       .Mark("AsPassword", "hidden")
                                       .Field("notes", &Sample::notes)
                                       .Mark("AsMultiline")
                                       .Field("info", &Sample::info)
                                       .Mark("TapCalls", "Refresh")
                                       .Field("hidden", &Sample::hidden)
                                       .Mark("SkipMember")
                                       .Mark("NewSection", "Levels")
                                       .Field("volume", &Sample::volume)
                                       .Mark("SliderRange", 0.0f, 10.0f, 1)
                                       .Field("ratio", &Sample::ratio)
                                       .Field("enabled", &Sample::enabled)
                                       .Field("agreed", &Sample::agreed)
                                       .Mark("AsCheckbox")
                                       .Field("when", &Sample::when)
                                       .Mark("NewSection", "Times", "local time")
                                       .Field("day", &Sample::day)
                                       .Mark("AsDateOnly")
                                       .Field("hour", &Sample::hour)
                                       .Mark("AsTimeOnly")
                                       .Field("tone", &Sample::tone)
                                       .Mark("NewSection")
                                       .Field("endpoint", &Sample::endpoint)
                                       .Mark("RowCaption", "Server");
    return type;
}

// Refresh counts per object, while Announce, registered as a class operation, raises a static
// count shared by every test in the process.
class Callbacks : public Object {
    CALYXO_OBJECT
public:
    void Refresh() { ++refreshed; }
    int refreshed = 0;
    static inline int announced = 0;
};

// Registered once under "BinderTestCallbacks", with Refresh as an instance selector and Announce
// as a class selector. These are the names TapCalls marks look up.
const ClassInfo& Callbacks::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<Callbacks, Object>("BinderTestCallbacks")
                                       .Selector("Refresh", &Callbacks::Refresh)
                                       .ClassSelector("Announce", [] { ++Callbacks::announced; })
                                       .Register();
    return info;
}

// Every member value of a record tree, as text, so two records compare member by member.
void Dump(ConstRecordRef record, std::ostream& out)
{
    // Members are written as name=value; in declaration order, with nested records in braces. Two
    // dumps match only when every member matches.
    for (const MemberDescription& m : record.Type().Members()) {
        out << m.Name() << '=';
        if (m.Type() == ValueType::Record) {
            out << '{';
            Dump(m.Nested(record), out);
            out << '}';
        } else {
            // Dates print as Unix milliseconds, an empty value as "none", and images as their
            // pointer, so images match only when the same picture object is held.
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, std::monostate>)
                        out << "none";
                    else if constexpr (std::is_same_v<V, Date>)
                        out << v.UnixMilliseconds();
                    else if constexpr (std::is_same_v<V, UIImageRef>)
                        out << v.Get();
                    else
                        out << v;
                },
                m.Read(record));
        }
        out << ';';
    }
}

template <typename T> std::string Dump(const T& record)
{
    std::ostringstream out;
    Dump(RecordOf(record), out);
    return out.str();
}

// Gives null when the row at section s, row r is of another type. Tests use that both to check a
// row's kind and, with ASSERT_TRUE, to guard its use.
template <typename R> std::shared_ptr<R> RowAs(const std::shared_ptr<FormRoot>& root, int s, int r)
{
    return std::dynamic_pointer_cast<R>(root->SectionAt(s)->RowAt(r));
}

// Each test gets its own Callbacks and a default Sample. Bind points the binding at this sample,
// so collected values land in the fixture's field.
struct FormBindingTest : testing::Test {
    std::shared_ptr<Callbacks> callbacks = std::make_shared<Callbacks>();
    Sample sample;
    std::unique_ptr<FormBinding> Bind()
    {
        return std::make_unique<FormBinding>(callbacks, RecordOf(sample), "Sample");
    }
};

TEST_F(FormBindingTest, EachMemberKindGetsItsRowInTheSectionsItsMarksOpen)
{
    auto binding = Bind();
    const auto& root = binding->builtRoot;
    EXPECT_EQ(root->Caption, "Sample");
    ASSERT_EQ(root->SectionCount(), 4);

    struct SectionCase {
        std::optional<std::string> caption, footer;
        int rows;
    };
    const SectionCase sections[] = {
        { std::nullopt, std::nullopt, 4 },
        { "Levels", std::nullopt, 4 },
        { "Times", "local time", 3 },
        { std::nullopt, std::nullopt, 2 },
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(root->SectionAt(s)->Caption, sections[s].caption);
        EXPECT_EQ(root->SectionAt(s)->FooterAsText(), sections[s].footer);
        EXPECT_EQ(root->SectionAt(s)->RowCount(), sections[s].rows);
    }

    // RowCaption replaces the caption made from the name, and the AsTextEntry argument becomes the
    // placeholder.
    auto title = RowAs<TextEntryElement>(root, 0, 0);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Caption, "Name");
    EXPECT_EQ(title->PlaceholderText, "name it");
    EXPECT_EQ(title->Text, "Mix");
    EXPECT_FALSE(title->IsSecure);
    auto secret = RowAs<TextEntryElement>(root, 0, 1);
    ASSERT_TRUE(secret);
    EXPECT_TRUE(secret->IsSecure);
    EXPECT_EQ(secret->PlaceholderText, "hidden");
    // Without RowCaption the caption is made from the member name, so "secret" gives "Secret".
    EXPECT_EQ(secret->Caption, "Secret");
    auto notes = RowAs<MultilineTextElement>(root, 0, 2);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->DetailText, "long text");
    // A TapCalls mark keeps a plain text row, not a multiline one, and each Activated raise calls
    // Refresh once.
    auto info = RowAs<TextElement>(root, 0, 3);
    ASSERT_TRUE(info);
    EXPECT_FALSE(std::dynamic_pointer_cast<MultilineTextElement>(info));
    EXPECT_EQ(info->Caption, "Info");
    EXPECT_EQ(info->DetailText, "3 songs");
    info->Activated.Raise();
    info->Activated.Raise();
    EXPECT_EQ(callbacks->refreshed, 2);

    // Slider rows have no caption. SliderRange gives 0 to 10 with one decimal, and a float without
    // it gets 0 to 1 with no decimals.
    auto volume = RowAs<SliderElement>(root, 1, 0);
    ASSERT_TRUE(volume);
    EXPECT_FALSE(volume->Caption);
    EXPECT_EQ(volume->Position, 2.5f);
    EXPECT_EQ(volume->Minimum, 0.0f);
    EXPECT_EQ(volume->Maximum, 10.0f);
    EXPECT_EQ(volume->Decimals, 1);
    auto ratio = RowAs<SliderElement>(root, 1, 1);
    ASSERT_TRUE(ratio);
    EXPECT_FALSE(ratio->Caption);
    EXPECT_EQ(ratio->Minimum, 0.0f);
    EXPECT_EQ(ratio->Maximum, 1.0f);
    EXPECT_EQ(ratio->Decimals, 0);
    auto enabled = RowAs<SwitchElement>(root, 1, 2);
    ASSERT_TRUE(enabled);
    EXPECT_EQ(enabled->Caption, "Enabled");
    EXPECT_TRUE(enabled->IsOn);
    // AsCheckbox makes a left-aligned checkbox that belongs to no group.
    auto agreed = RowAs<CheckboxElement>(root, 1, 3);
    ASSERT_TRUE(agreed);
    EXPECT_FALSE(agreed->IsChecked);
    EXPECT_EQ(agreed->CaptionAlignment, UITextAlignmentLeft);
    EXPECT_FALSE(agreed->groupKey);

    // An unmarked Date makes the base DateTimeElement, not either subclass. AsDateOnly and
    // AsTimeOnly pick DateElement and TimeElement.
    auto when = RowAs<DateTimeElement>(root, 2, 0);
    ASSERT_TRUE(when);
    EXPECT_FALSE(std::dynamic_pointer_cast<DateElement>(when));
    EXPECT_FALSE(std::dynamic_pointer_cast<TimeElement>(when));
    EXPECT_EQ(when->SelectedDate, sample.when);
    EXPECT_TRUE(RowAs<DateElement>(root, 2, 1));
    EXPECT_TRUE(RowAs<TimeElement>(root, 2, 2));

    // The enumeration becomes a nested FormRoot with one uncaptioned section of radio rows, and
    // the selected index 1 is Middle.
    auto tone = RowAs<FormRoot>(root, 3, 0);
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->Caption, "Tone");
    EXPECT_EQ(tone->SelectedChoice(), 1);
    ASSERT_EQ(tone->SectionCount(), 1);
    EXPECT_FALSE(tone->SectionAt(0)->Caption);
    ASSERT_EQ(tone->SectionAt(0)->RowCount(), 3);
    auto high = RowAs<RadioElement>(tone, 0, 2);
    ASSERT_TRUE(high);
    EXPECT_EQ(high->Caption, "High");
    // A member's own caption is shown in place of the one made from its name.
    ASSERT_TRUE(RowAs<RadioElement>(tone, 0, 1));
    EXPECT_EQ(RowAs<RadioElement>(tone, 0, 1)->Caption, "Medium pitch");
    EXPECT_EQ(high->CaptionAlignment, UITextAlignmentLeft);

    // A nested record becomes a nested FormRoot without a choice group, whose members become rows
    // the same way.
    auto server = RowAs<FormRoot>(root, 3, 1);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->Caption, "Server");
    EXPECT_FALSE(server->choiceGroup);
    ASSERT_EQ(server->SectionCount(), 1);
    auto host = RowAs<TextEntryElement>(server, 0, 0);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->Text, "music.local");
    EXPECT_EQ(host->Caption, "Host");
    EXPECT_TRUE(RowAs<SwitchElement>(server, 0, 1));

    // Every row is bound to its member of the record that holds it; sections are not.
    EXPECT_EQ(binding->BindingOf(host.get())->target.Address(), &sample.endpoint);
    EXPECT_EQ(binding->BindingOf(server.get())->target.Address(), &sample);
    EXPECT_EQ(binding->BindingOf(server.get())->member->Name(), "endpoint");
    EXPECT_FALSE(binding->BindingOf(root->SectionAt(0).get()));
    // Fifteen bound rows: 4 + 4 + 3 in the first three sections, the tone and endpoint roots, and
    // host and secure inside the endpoint. hidden has no row.
    EXPECT_EQ(binding->boundMembers->size(), 15u);
}

TEST_F(FormBindingTest, CollectingWritesTheEditedRowsIntoExactlyTheirMembers)
{
    auto binding = Bind();
    const auto& root = binding->builtRoot;
    const Sample before = sample;

    // An empty result means every member was written. Collecting before any edit leaves the sample
    // exactly as it was.
    EXPECT_TRUE(binding->CollectValues().empty());
    EXPECT_EQ(Dump(sample), Dump(before));

    RowAs<TextEntryElement>(root, 0, 0)->Text = "Evening";
    // A text entry cleared to nullopt writes an empty string into its member.
    RowAs<TextEntryElement>(root, 0, 1)->Text = std::nullopt;
    RowAs<SliderElement>(root, 1, 0)->Position = 7.5f;
    RowAs<CheckboxElement>(root, 1, 3)->IsChecked = true;
    RowAs<TimeElement>(root, 2, 2)->SelectedDate = Date::FromUnixMilliseconds(42);
    // Index 2 in the tone form writes Tone::High. The switch inside the endpoint form writes into
    // sample.endpoint, not sample.
    RowAs<FormRoot>(root, 3, 0)->SetSelectedChoice(2);
    RowAs<SwitchElement>(RowAs<FormRoot>(root, 3, 1), 0, 1)->IsOn = true;
    // Read-only rows: what they show is never written back.
    RowAs<TextElement>(root, 0, 3)->DetailText = "changed";
    RowAs<MultilineTextElement>(root, 0, 2)->DetailText = "changed";

    EXPECT_TRUE(binding->CollectValues().empty());

    Sample expected = before;
    expected.title = "Evening";
    expected.secret = "";
    expected.volume = 7.5f;
    expected.agreed = true;
    expected.hour = Date::FromUnixMilliseconds(42);
    expected.tone = Tone::High;
    expected.endpoint.secure = true;
    EXPECT_EQ(Dump(sample), Dump(expected));

    // Collecting again copies the same values.
    EXPECT_TRUE(binding->CollectValues().empty());
    EXPECT_EQ(Dump(sample), Dump(expected));
}

TEST_F(FormBindingTest, EnumerationsRoundTripByName)
{
    struct Case {
        Level value;
        int shown;
        int chosen;
        std::string written;
    };
    // shown is the radio index selected when built, chosen the index then selected, and written
    // the name whose value the member holds afterwards. So Off chooses index 3 and ends On, and On
    // chooses 0 and ends Off.
    const Case cases[] = {
        { Level::Off, 0, 3, "On" },
        { Level::On, 3, 0, "Off" },
        // Two names of one value: the later one is shown chosen and kept.
        { Level::Mute, 2, 2, "Mute" },
        // A value no name has: the first name is shown, and written unless another is chosen.
        { static_cast<Level>(9), 0, 0, "Off" },
    };
    struct Holder {
        Level level;
    };
    static const RecordType holderType
        = RecordDescription<Holder>("Holder").Field("level", &Holder::level);
    const EnumerationType& levels = DescribeEnumeration(TypeTag<Level> {});

    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        Holder holder { c.value };
        // Null callbacks are accepted here because the record has no TapCalls mark.
        FormBinding binding(nullptr, RecordRef(holderType, &holder), "Holder");
        auto choice = RowAs<FormRoot>(binding.builtRoot, 0, 0);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->SelectedChoice(), c.shown);
        // Index 1 is Silent in every case, so the rows list every name even when two share a
        // value.
        EXPECT_EQ(RowAs<RadioElement>(choice, 0, 1)->Caption, "Silent");
        choice->SetSelectedChoice(c.chosen);
        EXPECT_TRUE(binding.CollectValues().empty());
        // Compared by value, not name, since Silent and Mute hold the same value: the member's
        // value must equal the value of the expected name.
        const auto* named = levels.FindByValue(EnumerationToInt64(holder.level));
        ASSERT_TRUE(named);
        EXPECT_EQ(levels.FindByName(c.written)->value, named->value);
    }
}

// What the user chose but the record cannot hold: the member keeps its value, the rest is
// written, and the refusal names the member.
TEST_F(FormBindingTest, AValueItsMemberCannotHoldLeavesThatMemberAsItWas)
{
    struct Odd {
        float level = 0.5f;
        Tone tone = Tone::Low;
        bool shown = false;
        bool fixed = true;
        bool Fixed() const { return fixed; }
        std::string name = "old";
    };
    static const RecordType oddType = RecordDescription<Odd>("Odd")
                                          .Field("level", &Odd::level)
                                          .Field("tone", &Odd::tone)
                                          .Field("shown", &Odd::shown)
                                          .Property("fixed", &Odd::Fixed)
                                          .Field("name", &Odd::name)
                                          .Mark("AsTextEntry", "");
    Odd odd;
    FormBinding binding(nullptr, RecordRef(oddType, &odd), "Odd");
    const auto& root = binding.builtRoot;
    // A NaN position, index 7 among three tones, and a switch over the read-only property are each
    // refused. shown and name are still written.
    RowAs<SliderElement>(root, 0, 0)->Position = std::numeric_limits<float>::quiet_NaN();
    RowAs<FormRoot>(root, 0, 1)->SetSelectedChoice(7);
    RowAs<SwitchElement>(root, 0, 2)->IsOn = true;
    RowAs<SwitchElement>(root, 0, 3)->IsOn = false;
    RowAs<TextEntryElement>(root, 0, 4)->Text = "new";

    auto unwritten = binding.CollectValues();
    ASSERT_EQ(unwritten.size(), 3u);
    EXPECT_EQ(unwritten[0].memberName, "level");
    EXPECT_EQ(unwritten[1].memberName, "tone");
    // The reason for tone includes the rejected index 7.
    EXPECT_NE(unwritten[1].reason.find("7"), std::string::npos);
    EXPECT_EQ(unwritten[2].memberName, "fixed");
    for (const auto& u : unwritten)
        EXPECT_FALSE(u.reason.empty());

    EXPECT_EQ(odd.level, 0.5f);
    EXPECT_EQ(odd.tone, Tone::Low);
    EXPECT_TRUE(odd.fixed);
    EXPECT_TRUE(odd.shown);
    EXPECT_EQ(odd.name, "new");

    // A negative index is refused too. level and fixed are still refused, so the count stays three
    // and tone stays Low.
    RowAs<FormRoot>(root, 0, 1)->SetSelectedChoice(-1);
    EXPECT_EQ(binding.CollectValues().size(), 3u);
    EXPECT_EQ(odd.tone, Tone::Low);
}

TEST_F(FormBindingTest, SectionMarksOnRowlessMembersStillShapeTheForm)
{
    struct Gaps {
        std::string a = "a", b = "b", c = "c", d = "d";
    };
    // b is skipped, but its NewSection still opens the captioned "Empty" section, which gets no
    // rows. c's marks open "Second" and caption its row "See", and d is skipped without a section
    // mark.
    static const RecordType gapsType = RecordDescription<Gaps>("Gaps")
                                           .Field("a", &Gaps::a)
                                           .Field("b", &Gaps::b)
                                           .Mark("NewSection", "Empty")
                                           .Mark("SkipMember")
                                           .Field("c", &Gaps::c)
                                           .Mark("NewSection", "Second")
                                           .Mark("RowCaption", "See")
                                           .Field("d", &Gaps::d)
                                           .Mark("SkipMember");
    Gaps gaps;
    FormBinding binding(nullptr, RecordRef(gapsType, &gaps), std::nullopt);
    const auto& root = binding.builtRoot;
    ASSERT_EQ(root->SectionCount(), 3);
    EXPECT_EQ(root->SectionAt(0)->RowCount(), 1);
    EXPECT_EQ(root->SectionAt(1)->Caption, "Empty");
    EXPECT_EQ(root->SectionAt(1)->RowCount(), 0);
    EXPECT_EQ(root->SectionAt(2)->Caption, "Second");
    ASSERT_EQ(root->SectionAt(2)->RowCount(), 1);
    EXPECT_EQ(RowAs<TextElement>(root, 2, 0)->Caption, "See");

    struct Nothing {
        std::string only;
    };
    // A record whose only member is skipped gets a root with no sections at all.
    static const RecordType nothingType
        = RecordDescription<Nothing>("Nothing").Field("only", &Nothing::only).Mark("SkipMember");
    Nothing nothing;
    FormBinding empty(nullptr, RecordRef(nothingType, &nothing), "Empty");
    EXPECT_EQ(empty.builtRoot->SectionCount(), 0);
}

TEST_F(FormBindingTest, BadRecordsAndMarksFailTheConstruction)
{
    struct Tapped {
        std::string name;
    };
    static const RecordType unknownOperation = RecordDescription<Tapped>("Unknown")
                                                   .Field("name", &Tapped::name)
                                                   .Mark("TapCalls", "Vanish");
    static const RecordType tapOnEntry = RecordDescription<Tapped>("OnEntry")
                                             .Field("name", &Tapped::name)
                                             .Mark("AsTextEntry", "")
                                             .Mark("TapCalls", "Refresh");
    struct Counted {
        std::int32_t count = 0;
    };
    static const RecordType counted
        = RecordDescription<Counted>("Counted").Field("count", &Counted::count);
    struct Listed {
        std::vector<Endpoint> spares;
    };
    static const RecordType listed
        = RecordDescription<Listed>("Listed").Field("spares", &Listed::spares);
    Tapped tapped;
    Counted numbers;
    Listed lists;

    struct Case {
        const char* name;
        std::shared_ptr<Object> callbacks;
        RecordRef record;
        FailureKind kind;
        std::string text;
    };
    // In order: no record fails as ArgumentNone naming "record"; a TapCalls mark with no callbacks
    // object and an operation name not registered fail as InvalidOperation; TapCalls on a text
    // entry fails as InvalidCast; and int32 and list members, which get no row kind, fail as
    // InvalidOperation.
    const Case cases[] = {
        { "no record", callbacks, RecordRef(), FailureKind::ArgumentNone, "record" },
        { "tap without callbacks", nullptr, RecordOf(sample), FailureKind::InvalidOperation,
            std::string(FormBinding::NoCallbacksMessage) },
        { "unknown operation", callbacks, RecordRef(unknownOperation, &tapped),
            FailureKind::InvalidOperation,
            std::string(FormBinding::UnknownOperationMessage) + "Vanish" },
        { "tap on an entry", callbacks, RecordRef(tapOnEntry, &tapped), FailureKind::InvalidCast,
            "" },
        { "integer member", callbacks, RecordRef(counted, &numbers), FailureKind::InvalidOperation,
            "" },
        { "list member", callbacks, RecordRef(listed, &lists), FailureKind::InvalidOperation, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FormBinding binding(c.callbacks, c.record, "Form");
            ADD_FAILURE() << "built";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), c.kind);
            // An empty text means only the failure's kind is checked.
            if (!c.text.empty()) {
                EXPECT_EQ(std::string(failure.what()), c.text);
            }
        }
    }
}

TEST_F(FormBindingTest, TapsReachClassOperationsAndOutliveNoCallbacksObject)
{
    struct Tapped {
        std::string a, b;
    };
    // a calls the class operation Announce. b has two TapCalls marks, and only the last, Refresh,
    // is used.
    static const RecordType tappedType = RecordDescription<Tapped>("Tapped")
                                             .Field("a", &Tapped::a)
                                             .Mark("TapCalls", "Announce")
                                             .Field("b", &Tapped::b)
                                             .Mark("TapCalls", "Announce")
                                             .Mark("TapCalls", "Refresh");
    Tapped tapped;
    FormBinding binding(callbacks, RecordRef(tappedType, &tapped), "Taps");
    auto a = RowAs<TextElement>(binding.builtRoot, 0, 0);
    auto b = RowAs<TextElement>(binding.builtRoot, 0, 1);
    int announcedBefore = Callbacks::announced;
    a->Activated.Raise();
    EXPECT_EQ(Callbacks::announced, announcedBefore + 1);
    // The last tap mark is the one used.
    b->Activated.Raise();
    EXPECT_EQ(Callbacks::announced, announcedBefore + 1);
    EXPECT_EQ(callbacks->refreshed, 1);

    // With the test's own pointer dropped, raising b's tap again must still return without
    // throwing.
    callbacks.reset();
    b->Activated.Raise();
}

// Release empties the nested roots it built, as the endpoint form shows, but leaves the top root's
// four sections. A second Release is allowed, and collecting afterwards throws a Failure.
TEST_F(FormBindingTest, ReleaseReleasesEveryBoundRowOnceAndEndsCollecting)
{
    auto binding = Bind();
    auto server = RowAs<FormRoot>(binding->builtRoot, 3, 1);
    binding->Release();
    EXPECT_TRUE(binding->IsReleased());
    EXPECT_EQ(server->SectionCount(), 0);
    EXPECT_EQ(binding->builtRoot->SectionCount(), 4);
    binding->Release();
    EXPECT_THROW(binding->CollectValues(), Failure);
}

TEST(FormBindingCaption, CaptionsAreMadeFromMemberNames)
{
    // Words split before each capital, so an all-capital run gives one letter per word. An
    // underscore becomes a space without capitalizing the next word, and the first letter is
    // upper-cased, non-ASCII too. In "émoji_Ok" the underscore and the capital O each add a space,
    // giving two.
    const std::pair<const char*, const char*> cases[] = {
        { "cacheLimitGb", "Cache Limit Gb" },
        { "cache_limit", "Cache limit" },
        { "ABC", "A B C" },
        { "server_name", "Server name" },
        { "userName", "User Name" },
        { "x", "X" },
        { "", "" },
        { "émoji_Ok", "Émoji  Ok" },
    };
    for (const auto& [name, caption] : cases)
        EXPECT_EQ(FormBinding::CaptionFromName(name), caption) << name;
}

TEST(FormBindingSettings, TheSettingsRecordMakesItsFormAndComesBackUnchanged)
{
    AppSettings settings;
    settings.server2.name = "Second";
    settings.server2.password = "secret";
    settings.selectedServer = ServerSlot::Server2;
    settings.maxQueueLength = 250.0f;
    // Dumped before binding, so an unchanged dump after collecting shows every member round-trips
    // through its row.
    const std::string before = Dump(settings);

    FormBinding binding(nullptr, RecordOf(settings), "Settings");
    const auto& root = binding.builtRoot;
    ASSERT_EQ(root->SectionCount(), 4);
    EXPECT_EQ(root->SectionAt(0)->Caption, "Servers");
    ASSERT_EQ(root->SectionAt(0)->RowCount(), 6);
    auto second = RowAs<FormRoot>(root, 0, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Caption, "Server 2");
    EXPECT_EQ(RowAs<TextEntryElement>(second, 0, 0)->Text, "Second");
    EXPECT_TRUE(RowAs<TextEntryElement>(second, 0, 3)->IsSecure);
    // The selected slot Server2 shows as radio index 1 of the five server choices.
    auto slot = RowAs<FormRoot>(root, 0, 5);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->SelectedChoice(), 1);
    EXPECT_EQ(RowAs<RadioElement>(slot, 0, 4)->Caption, "Server 5");
    EXPECT_EQ(RowAs<SliderElement>(root, 1, 0)->Maximum, 500.0f);
    EXPECT_EQ(root->SectionAt(2)->FooterAsText(), "0 empties the caches and fetches nothing ahead");
    EXPECT_EQ(RowAs<TextElement>(root, 2, 1)->Caption, "In use");
    EXPECT_EQ(root->SectionAt(3)->RowCount(), 3);

    EXPECT_TRUE(binding.CollectValues().empty());
    EXPECT_EQ(Dump(settings), before);
    binding.Release();
}

// The form on screen: choosing in the nested choice screen and flipping a switch there, then
// collecting, writes those edits.
using FormBindingScreen = FormScreen;

TEST_F(FormBindingScreen, EditsMadeOnScreenAreWrittenBackWhenCollected)
{
    Sample sample;
    auto callbacks = std::make_shared<Callbacks>();
    auto binding = driver.Run(
        [&] { return std::make_shared<FormBinding>(callbacks, RecordOf(sample), "Sample"); });
    Show(binding->builtRoot);

    // TapRow takes the row first: row 3 of section 0 is the info row, whose tap calls Refresh.
    TapRow(3, 0);
    EXPECT_EQ(callbacks->refreshed, 1);

    TapRow(0, 3);
    auto choices = driver.Run([&] { return nav->topViewController().As<DialogViewController>(); });
    ASSERT_TRUE(choices);
    ASSERT_NE(choices.Get(), dialog.get());
    // Row 0 of the tone choices selects Tone::Low.
    driver.TapRow(choices->FormTable(), NSIndexPath::indexPathForRow(0, 0));
    driver.PressBack(nav);
    driver.Settle();

    TapRow(1, 3);
    auto server = driver.Run([&] { return nav->topViewController().As<DialogViewController>(); });
    ASSERT_TRUE(server);
    Ref<UITableViewCell> cell = driver.Run([&] {
        return server->FormTable()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    });
    // The switch is found in the cell's content view by tag 1.
    auto toggle = driver.Run([&] { return cell->contentView()->viewWithTag(1).As<UISwitch>(); });
    ASSERT_TRUE(toggle);
    driver.Tap(toggle);
    driver.PressBack(nav);
    driver.Settle();

    // Taken after the edits, so any difference from it can only come from collecting.
    const Sample before = sample;
    driver.Run([&] { EXPECT_TRUE(binding->CollectValues().empty()); });
    Sample expected = before;
    expected.tone = Tone::Low;
    expected.endpoint.secure = true;
    EXPECT_EQ(Dump(sample), Dump(expected));
    driver.Run([&] { binding->Release(); });
}

// A record with a picture and one without.
struct Album {
    UIImageRef cover;
    std::shared_ptr<UIImage> back;
};

const RecordType& DescribeRecord(TypeTag<Album>)
{
    static const RecordType type = RecordDescription<Album>("Album")
                                       .Field("cover", &Album::cover)
                                       .Mark("RowCaption", "Front")
                                       .Field("back", &Album::back);
    return type;
}

// Fills a width by height image with opaque blue. The image is read before the context is ended,
// so the returned reference keeps it.
UIImageRef SolidPicture(int width, int height)
{
    UIGraphicsBeginImageContext(CGSizeMake(width, height));
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 0, 0, 1, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, width, height));
    UIImageRef image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// The record keeps its pictures after the form is gone: the rows share them, they don't own
// them.
TEST(FormBindingImages, AnImageMemberShowsItsPictureAndWritesBackWhatItHolds)
{
    // Thumbnails are 48 by 43 whether the row holds a picture or shows the placeholder.
    Album album { SolidPicture(30, 20), nullptr };
    const UIImageRef cover = album.cover;
    FormBinding binding(nullptr, RecordOf(album), "Album");
    const auto& root = binding.builtRoot;
    ASSERT_EQ(root->SectionCount(), 1);
    ASSERT_EQ(root->SectionAt(0)->RowCount(), 2);

    auto front = RowAs<ImageElement>(root, 0, 0);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->Image, cover);
    EXPECT_EQ(front->Caption, "");
    ASSERT_TRUE(front->Thumbnail);
    EXPECT_EQ(front->Thumbnail->size(), CGSizeMake(48, 43));
    EXPECT_EQ(binding.BindingOf(front.get())->member->Name(), "cover");

    // No picture: the row shows the placeholder and holds nothing to write.
    auto back = RowAs<ImageElement>(root, 0, 1);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->ChosenImage());
    ASSERT_TRUE(back->Thumbnail);
    EXPECT_EQ(back->Thumbnail->size(), CGSizeMake(48, 43));
    EXPECT_EQ(binding.BindingOf(back.get())->member->Name(), "back");

    EXPECT_TRUE(binding.CollectValues().empty());
    EXPECT_EQ(album.cover, cover);
    EXPECT_FALSE(album.back);

    // A picture set on a row goes into its member; one set to nothing clears it.
    const UIImageRef other = SolidPicture(5, 5);
    // Set through Image directly, without going through a picker.
    back->Image = other;
    front->Image = nullptr;
    EXPECT_TRUE(binding.CollectValues().empty());
    EXPECT_EQ(album.back, other.Shared());
    EXPECT_FALSE(album.cover);

    binding.Release();
    EXPECT_EQ(other->size(), CGSizeMake(5, 5));
    EXPECT_EQ(cover->size(), CGSizeMake(30, 20));
}

// Picking through the row's picker on screen, then collecting, stores the picked picture.
struct FormBindingImageScreen : FormScreen {
    // mkdtemp replaces the trailing XXXXXX in the buffer, so pattern holds the created folder's
    // path afterwards.
    void SetUp() override
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "calyxo-binder-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // The picker is shared by the whole process; the next test starts with none.
        driver.Run([] { ImageElement::sharedPicker() = nullptr; });
        std::error_code error;
        // Errors are stored in error instead of thrown, so a removal problem does not fail
        // teardown.
        std::filesystem::remove_all(folder, error);
    }
    std::filesystem::path folder;
};

// The PNG is written inside driver.Run. Tapping the empty row opens the shared picker modally over
// the dialog, and PickFile loads the file. Each WaitFor waits for the picker to appear and then to
// go away.
TEST_F(FormBindingImageScreen, APictureTakenInThePickerIsWrittenIntoTheMember)
{
    const auto file = folder / "pick.png";
    driver.Run([&] {
        ASSERT_EQ(
            cairo_surface_write_to_png(SolidPicture(30, 20)->CGImage()->Surface(), file.c_str()),
            CAIRO_STATUS_SUCCESS);
    });
    Album album { SolidPicture(8, 8), nullptr };
    const UIImageRef cover = album.cover;
    auto binding = driver.Run(
        [&] { return std::make_shared<FormBinding>(nullptr, RecordOf(album), "Album"); });
    Show(binding->builtRoot);

    TapRow(1);
    auto picker = driver.Run([] { return ImageElement::sharedPicker(); });
    ASSERT_TRUE(picker);
    ASSERT_TRUE(
        driver.WaitFor([&] { return dialog->modalViewController().Get() == picker.get(); }));
    driver.Run([&] { picker->PickFile(file); });
    ASSERT_TRUE(driver.WaitFor([&] { return !dialog->modalViewController(); }));

    driver.Run([&] { EXPECT_TRUE(binding->CollectValues().empty()); });
    ASSERT_TRUE(album.back);
    EXPECT_EQ(album.back->size(), CGSizeMake(30, 20));
    // The member and the row share one picture object, not two copies.
    EXPECT_EQ(album.back, RowAs<ImageElement>(binding->builtRoot, 0, 1)->Image.Shared());
    EXPECT_EQ(album.cover, cover);

    driver.Run([&] { binding->Release(); });
    EXPECT_EQ(album.back->size(), CGSizeMake(30, 20));
}

} // namespace
