/*
 * Tests the record description layer. Each sample type gets a DescribeRecord or
 * DescribeEnumeration overload selected by a TypeTag argument, built by chaining Field, Property
 * and Mark calls. RecordOf and RecordListOf wrap live objects as untyped record handles. A
 * MemberDescription reads and writes MemberValue variants through those handles, or hands out
 * nested records, lists and enumeration tables. The generic walkers Dump and Copy use only that
 * interface, as a serializer and deserializer would, and the tests compare their results with the
 * known sample contents and check which Failure kind each misuse raises.
 */
#include "platform/runtime/RecordDescription.h"

#include "platform/graphics/UIImage.h"
#include "platform/runtime/ClassInfo.h"

#include <gtest/gtest.h>

#include <sstream>

using platform::ConstRecordRef;
using platform::Failure;
using platform::FailureKind;
using platform::MemberValue;
using platform::RecordRef;
using platform::ValueType;

namespace sample {

// The gap before Last = 4 leaves values 2 and 3 naming no member. The int32 underlying type bounds
// the numbers EnumerationFromInt64 and member writes accept.
enum class Slot : std::int32_t { First = 0, Second = 1, Last = 4 };

// An Object class rather than a platform image, so IsSupportedMember rejects a shared pointer to
// it.
class Picture : public platform::Object {
    CALYXO_OBJECT
};

struct Profile {
    std::string name;
    std::string address = "http://localhost";
};

// size is 64-bit so it can hold 5'000'000'000, and seconds is signed so -1 round-trips. isFolder
// defaults to true, unlike the other members, which start empty.
struct Track {
    std::string title;
    std::int64_t size = 0;
    std::int32_t seconds = 0;
    bool isFolder = true;
};

// A record with every kind of member: nested records, an enumeration, lists by value and by
// shared pointer, a date, an image and two properties.
struct Settings {
    Profile main;
    Slot slot = Slot::First;
    float volume = 0.5f;
    platform::Date changed;
    platform::UIImageRef cover;
    std::vector<std::shared_ptr<Track>> tracks;
    std::vector<Profile> spares;
    std::string note;

    // Getter only, so the "caption" property is read-only. Write and WriteText on it raise
    // InvalidOperation, and Copy skips it.
    std::string Caption() const { return "Settings of " + main.name; }
    // The getter and setter pair makes "note" a writable property, and WriteText reaches it
    // through SetNote.
    const std::string& Note() const { return note; }
    void SetNote(const std::string& text) { note = text; }
};

// A record holding a list of its own type.
struct Folder {
    std::string name;
    // A vector of its own still-incomplete type is allowed for std::vector since C++17.
    std::vector<Folder> children;
};

// TypeTag<Folder> makes namespace sample an associated namespace of the call, so
// argument-dependent lookup finds these overloads from inside platform.
const platform::RecordType& DescribeRecord(platform::TypeTag<Folder>)
{
    // The "children" field's element type is this same Folder description. The recursive test
    // nests three levels deep through it.
    static const platform::RecordType type = platform::RecordDescription<Folder>("Folder")
                                                 .Field("name", &Folder::name)
                                                 .Field("children", &Folder::children);
    return type;
}

const platform::ClassInfo& Picture::StaticClass()
{
    // The registered name need not match the C++ class name.
    static const auto& info
        = platform::ClassBuilder<Picture, platform::Object>("SamplePicture").Register();
    return info;
}

const platform::EnumerationType& DescribeEnumeration(platform::TypeTag<Slot>)
{
    static const platform::EnumerationType type = platform::EnumerationDescription<Slot>("Slot")
                                                      .Member("First", Slot::First)
                                                      .Member("Second", Slot::Second)
                                                      .Member("Last", Slot::Last);
    return type;
}

const platform::RecordType& DescribeRecord(platform::TypeTag<Profile>)
{
    // Each Mark attaches to the member added just before it: here "name", and below "main",
    // "volume", "caption" and "note", which gets two.
    static const platform::RecordType type = platform::RecordDescription<Profile>("Profile")
                                                 .Field("name", &Profile::name)
                                                 .Mark("AsTextEntry", "Name")
                                                 .Field("address", &Profile::address);
    return type;
}

const platform::RecordType& DescribeRecord(platform::TypeTag<Track>)
{
    static const platform::RecordType type = platform::RecordDescription<Track>("Track")
                                                 .Field("title", &Track::title)
                                                 .Field("size", &Track::size)
                                                 .Field("seconds", &Track::seconds)
                                                 .Field("isFolder", &Track::isFolder);
    return type;
}

const platform::RecordType& DescribeRecord(platform::TypeTag<Settings>)
{
    static const platform::RecordType type
        = platform::RecordDescription<Settings>("Settings")
              .Field("main", &Settings::main)
              .Mark("NewSection", "Server", "Where the music is")
              .Field("slot", &Settings::slot)
              .Field("volume", &Settings::volume)
              .Mark("SliderRange", 0.0f, 1.0f, 2)
              .Field("changed", &Settings::changed)
              .Field("cover", &Settings::cover)
              .Field("tracks", &Settings::tracks)
              .Field("spares", &Settings::spares)
              .Property("caption", &Settings::Caption)
              .Mark("SkipMember")
              .Property("note", &Settings::Note, &Settings::SetNote)
              .Mark("AsCheckbox")
              .Mark("AsMultiline");
    return type;
}

} // namespace sample

namespace {

// Same helper as in the runtime tests: the FailureKind of a thrown Failure, otherwise a recorded
// failure and General.
template <typename F> FailureKind KindOfFailure(F&& action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure.Kind();
    }
    ADD_FAILURE() << "no failure was raised";
    return FailureKind::General;
}

// A generic walker of the kind a serializer is: one line per value member, nested records and
// list elements indented below their member, enumerations by member name.
void Dump(ConstRecordRef record, std::ostream& out, const std::string& indent = "")
{
    // Members come in declaration order, which fixes the order of the expected dump lines.
    for (const auto& member : record.Type().Members()) {
        out << indent << member.Name() << ":";
        switch (member.Type()) {
        // Nested records and lists are handled before Read because reading a Record member as a
        // value raises InvalidOperation.
        case ValueType::Record:
            out << "\n";
            Dump(member.Nested(record), out, indent + "  ");
            continue;
        case ValueType::RecordList: {
            platform::ConstRecordListRef list = member.List(record);
            // Prints the element count and element type name, then each element one level deeper,
            // so an empty list prints just "0 Folder".
            out << " " << list.Size() << " " << list.ElementType().Name() << "\n";
            for (std::size_t i = 0; i < list.Size(); ++i)
                Dump(list.At(i), out, indent + "  ");
            continue;
        }
        default:
            break;
        }
        // Read yields a MemberValue variant. Its alternative depends on the member's ValueType,
        // and an enumeration arrives as std::int64_t.
        MemberValue value = member.Read(record);
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // std::monostate prints "nothing", images print their size, and dates print
                // milliseconds. An int64 is named through the enumeration table only when the
                // member is an enumeration, so Track::size still prints as a number. Any other
                // alternative is streamed with boolalpha so bools print true or false.
                if constexpr (std::is_same_v<V, std::monostate>)
                    out << " nothing";
                else if constexpr (std::is_same_v<V, platform::UIImageRef>)
                    out << " " << v->size().width << "x" << v->size().height;
                else if constexpr (std::is_same_v<V, platform::Date>)
                    out << " " << v.UnixMilliseconds();
                else if constexpr (std::is_same_v<V, std::int64_t>)
                    if (member.Type() == ValueType::Enumeration)
                        out << " " << member.Enumeration().FindByValue(v)->name;
                    else
                        out << " " << v;
                else
                    out << " " << std::boolalpha << v;
            },
            value);
        out << "\n";
    }
}

// A generic copy of the kind a deserializer is: values written, nested records filled in place,
// lists rebuilt element by element.
void Copy(ConstRecordRef from, RecordRef to)
{
    // Recurses into nested records in place, rebuilds lists and writes every other writable
    // member. Read-only properties such as caption are skipped because writing them raises.
    for (const auto& member : from.Type().Members()) {
        if (member.Type() == ValueType::Record) {
            Copy(member.Nested(from), member.Nested(to));
        } else if (member.Type() == ValueType::RecordList) {
            platform::ConstRecordListRef source = member.List(from);
            platform::RecordListRef target = member.List(to);
            // Clearing first makes the target list equal to the source rather than appended to, so
            // a stale element already in the copy disappears.
            target.Clear();
            for (std::size_t i = 0; i < source.Size(); ++i)
                Copy(source.At(i), target.Append());
        } else if (!member.IsReadOnly()) {
            // The value passes through MemberValue unchanged, so an image member copies the
            // pointer and both records share one UIImage.
            member.Write(to, member.Read(from));
        }
    }
}

// The values cover the edge cases: a size above the 32-bit range, a negative count, both bool
// values, a non-zero enumeration and a note with a line break that Dump prints raw.
sample::Settings MakeSettings()
{
    sample::Settings settings;
    settings.main = { "home", "https://music.example" };
    settings.slot = sample::Slot::Last;
    settings.volume = 0.25f;
    settings.changed = platform::Date::FromUnixMilliseconds(1'700'000'000'123);
    // Built from an empty CGImageRef, the image reports a 0x0 size in the dump.
    settings.cover = std::make_shared<platform::UIImage>(platform::CGImageRef(), 2);
    settings.tracks.push_back(
        std::make_shared<sample::Track>(sample::Track { "One", 5'000'000'000, 61, false }));
    settings.tracks.push_back(
        std::make_shared<sample::Track>(sample::Track { "Two", 7, -1, true }));
    settings.spares.push_back({ "spare", "http://10.0.0.2" });
    settings.note = "a\nnote";
    return settings;
}

} // namespace

TEST(RecordDescription, MembersInDeclarationOrderWithTypesAndMarks)
{
    // RecordTypeOf finds the DescribeRecord overload for the type, and the built description
    // carries the name given to RecordDescription.
    const platform::RecordType& type = platform::RecordTypeOf<sample::Settings>();
    EXPECT_EQ(type.Name(), "Settings");

    struct Expected {
        const char* name;
        ValueType type;
        platform::MemberKind kind;
        bool readOnly;
    };
    const Expected expected[] = {
        { "main", ValueType::Record, platform::MemberKind::Field, false },
        { "slot", ValueType::Enumeration, platform::MemberKind::Field, false },
        { "volume", ValueType::Float32, platform::MemberKind::Field, false },
        { "changed", ValueType::DateTime, platform::MemberKind::Field, false },
        { "cover", ValueType::Image, platform::MemberKind::Field, false },
        { "tracks", ValueType::RecordList, platform::MemberKind::Field, false },
        { "spares", ValueType::RecordList, platform::MemberKind::Field, false },
        { "caption", ValueType::Text, platform::MemberKind::Property, true },
        { "note", ValueType::Text, platform::MemberKind::Property, false },
    };
    // The ASSERT stops the test before the loop could index past the real member list.
    ASSERT_EQ(type.Members().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& member = type.Members()[i];
        EXPECT_EQ(member.Name(), expected[i].name);
        EXPECT_EQ(member.Type(), expected[i].type) << expected[i].name;
        EXPECT_EQ(member.Kind(), expected[i].kind) << expected[i].name;
        EXPECT_EQ(member.IsReadOnly(), expected[i].readOnly) << expected[i].name;
    }

    // For a record list, Record() is the element type; for a nested record, it is that record's
    // type.
    EXPECT_EQ(type.FindMember("tracks")->Record().Name(), "Track");
    EXPECT_EQ(type.FindMember("main")->Record().Name(), "Profile");
    EXPECT_EQ(type.FindMember("slot")->Enumeration().Name(), "Slot");
    // An unknown name gives a null pointer rather than a Failure.
    EXPECT_EQ(type.FindMember("nothing"), nullptr);

    const platform::Mark* section = type.FindMember("main")->FindMark("NewSection");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->parameters,
        (std::vector<platform::MarkParameter> {
            std::string("Server"), std::string("Where the music is") }));
    const platform::Mark* range = type.FindMember("volume")->FindMark("SliderRange");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(
        range->parameters, (std::vector<platform::MarkParameter> { 0.0, 1.0, std::int64_t(2) }));
    EXPECT_TRUE(type.FindMember("note")->HasMark("AsMultiline"));
    // Both marks added after "note" stay on it, in addition to being findable by name.
    EXPECT_EQ(type.FindMember("note")->Marks().size(), 2u);
    EXPECT_FALSE(type.FindMember("slot")->HasMark("AsCheckbox"));

    // Checked at compile time: only the value types the walkers know are allowed. double is out,
    // and lists must hold records, so std::vector<std::string> is out.
    static_assert(!platform::detail::IsSupportedMember<double>);
    // Pictures are the platform's images; any other object has no value type a walker knows.
    static_assert(!platform::detail::IsSupportedMember<std::shared_ptr<sample::Picture>>);
    static_assert(platform::detail::IsSupportedMember<std::shared_ptr<platform::UIImage>>);
    static_assert(!platform::detail::IsSupportedMember<std::vector<std::string>>);
}

TEST(RecordDescription, GenericWalkReadsNestedRecordsListsAndEnumerations)
{
    sample::Settings settings = MakeSettings();
    std::ostringstream out;
    // The expected text follows Dump's rules: two spaces per nesting level, list headers with
    // count and element type, the enumeration by name and the multi-line note verbatim.
    Dump(platform::RecordOf(settings), out);
    EXPECT_EQ(out.str(),
        "main:\n"
        "  name: home\n"
        "  address: https://music.example\n"
        "slot: Last\n"
        "volume: 0.25\n"
        "changed: 1700000000123\n"
        "cover: 0x0\n"
        "tracks: 2 Track\n"
        "  title: One\n"
        "  size: 5000000000\n"
        "  seconds: 61\n"
        "  isFolder: false\n"
        "  title: Two\n"
        "  size: 7\n"
        "  seconds: -1\n"
        "  isFolder: true\n"
        "spares: 1 Profile\n"
        "  name: spare\n"
        "  address: http://10.0.0.2\n"
        "caption: Settings of home\n"
        "note: a\nnote\n");
}

TEST(RecordDescription, GenericCopyWritesEveryWritableMember)
{
    // const, so Copy reads it only through ConstRecordRef.
    const sample::Settings original = MakeSettings();
    sample::Settings copy;
    copy.spares.push_back({ "stale", "" }); // replaced, not appended to
    Copy(platform::RecordOf(original), platform::RecordOf(copy));

    std::ostringstream a, b;
    Dump(platform::RecordOf(original), a);
    Dump(platform::RecordOf(copy), b);
    EXPECT_EQ(a.str(), b.str());
    // The image is shared, not duplicated, while the track elements below are new objects.
    EXPECT_EQ(copy.cover, original.cover);
    ASSERT_EQ(copy.tracks.size(), 2u);
    EXPECT_NE(copy.tracks[0], original.tracks[0]); // new elements, equal contents
    EXPECT_EQ(copy.tracks[1]->seconds, -1);
}

TEST(RecordDescription, TopLevelListsAndEmptyElements)
{
    // The second element is a null pointer, which a list handle reports as a record that is
    // nothing.
    std::vector<std::shared_ptr<sample::Track>> queue { std::make_shared<sample::Track>(),
        nullptr };
    platform::RecordListRef list = platform::RecordListOf(queue);
    EXPECT_EQ(list.ElementType().Name(), "Track");
    EXPECT_FALSE(list.At(0).IsNothing());
    EXPECT_TRUE(list.At(1).IsNothing());
    // Indexes at or past Size() raise ArgumentOutOfRange.
    EXPECT_EQ(KindOfFailure([&] { list.At(2); }), FailureKind::ArgumentOutOfRange);

    // Append on a top-level list grows the wrapped vector itself, so the write through the handle
    // shows up in queue[2].
    RecordRef added = list.Append();
    const auto& title = *added.Type().FindMember("title");
    title.Write(added, std::string("Three"));
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[2]->title, "Three");
    // As<Track> returns a reference to the wrapped object itself, not a copy.
    EXPECT_EQ(&added.As<sample::Track>(), queue[2].get());
}

TEST(RecordDescription, RecordHoldingListsOfItsOwnType)
{
    sample::Folder root { "root", { { "a", {} }, { "b", { { "b1", {} } } } } };
    sample::Folder copy;
    Copy(platform::RecordOf(root), platform::RecordOf(copy));
    std::ostringstream out;
    Dump(platform::RecordOf(copy), out);
    EXPECT_EQ(out.str(),
        "name: root\n"
        "children: 2 Folder\n"
        "  name: a\n"
        "  children: 0 Folder\n"
        "  name: b\n"
        "  children: 1 Folder\n"
        "    name: b1\n"
        "    children: 0 Folder\n");
}

// A reader filling many records hands each text as a view: a field takes it into the storage it
// already has, a property's setter gets it as a text.
TEST(RecordDescription, WriteTextFillsFieldsInPlaceAndPropertiesThroughTheirSetter)
{
    sample::Profile profile;
    // Forty characters give the string a capacity of at least 40. Assigning the 31-character text
    // then needs no new buffer, so an unchanged data() shows the field was assigned in place
    // rather than replaced.
    profile.name = std::string(40, 'x');
    const char* storage = profile.name.data();
    const platform::MemberDescription& name
        = *platform::RecordTypeOf<sample::Profile>().FindMember("name");
    name.WriteText(platform::RecordOf(profile), "a name longer than a short text");
    EXPECT_EQ(profile.name, "a name longer than a short text");
    EXPECT_EQ(profile.name.data(), storage);
    // An empty text clears the field.
    name.WriteText(platform::RecordOf(profile), "");
    EXPECT_EQ(profile.name, "");

    sample::Settings settings;
    // A property has no storage to fill, so the text reaches SetNote.
    platform::RecordTypeOf<sample::Settings>().FindMember("note")->WriteText(
        platform::RecordOf(settings), "noted");
    EXPECT_EQ(settings.note, "noted");
}

TEST(RecordDescription, WrongUseFails)
{
    sample::Settings settings;
    sample::Track track;
    const platform::RecordType& type = platform::RecordTypeOf<sample::Settings>();
    RecordRef record = platform::RecordOf(settings);
    // Every name the cases pass exists, so dereferencing FindMember's result is sound here.
    auto member = [&](const char* name) -> const platform::MemberDescription& {
        return *type.FindMember(name);
    };

    struct Case {
        const char* name;
        std::function<void()> call;
        FailureKind kind;
    };
    // Each case pairs one misuse with its kind. Writing a read-only member is InvalidOperation. A
    // value or record of the wrong type is InvalidCast. A number beyond the enumeration's int32
    // range is ArgumentOutOfRange. A null record handle is ArgumentNone. Asking a member for a
    // shape it lacks (value of a record, list of a value, enumeration of a float) is
    // InvalidOperation.
    const Case cases[] = {
        { "write a read-only property", [&] { member("caption").Write(record, std::string("x")); },
            FailureKind::InvalidOperation },
        { "text into a float", [&] { member("volume").Write(record, std::string("1")); },
            FailureKind::InvalidCast },
        { "text as image", [&] { member("cover").Write(record, std::string("cover.png")); },
            FailureKind::InvalidCast },
        { "enumeration number beyond its type",
            [&] { member("slot").Write(record, std::int64_t(1) << 40); },
            FailureKind::ArgumentOutOfRange },
        { "record of another type", [&] { member("volume").Read(platform::RecordOf(track)); },
            FailureKind::InvalidCast },
        { "record that is nothing", [&] { member("volume").Read(ConstRecordRef()); },
            FailureKind::ArgumentNone },
        { "read a nested record as a value", [&] { member("main").Read(record); },
            FailureKind::InvalidOperation },
        { "list of a value member", [&] { member("volume").List(record); },
            FailureKind::InvalidOperation },
        { "enumeration of a float", [&] { member("volume").Enumeration(); },
            FailureKind::InvalidOperation },
        { "record as another type", [&] { record.As<sample::Track>(); }, FailureKind::InvalidCast },
        { "text view into a read-only property", [&] { member("caption").WriteText(record, "x"); },
            FailureKind::InvalidOperation },
        { "text view into a float", [&] { member("volume").WriteText(record, "1"); },
            FailureKind::InvalidCast },
        { "text view into a record of another type",
            [&] {
                platform::RecordTypeOf<sample::Profile>().FindMember("name")->WriteText(
                    platform::RecordOf(track), "x");
            },
            FailureKind::InvalidCast },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindOfFailure(c.call), c.kind) << c.name;

    // An enumeration number inside its type is stored even when it names no member.
    member("slot").Write(record, std::int32_t(2));
    EXPECT_EQ(static_cast<int>(settings.slot), 2);
    // An image member's nothing is either the empty value or an empty image reference.
    settings.cover = std::make_shared<platform::UIImage>(platform::CGImageRef(), 1);
    // Both forms of an empty image clear the member to a null pointer, and reading it back gives
    // std::monostate.
    member("cover").Write(record, std::monostate {});
    EXPECT_EQ(settings.cover, nullptr);
    settings.cover = std::make_shared<platform::UIImage>(platform::CGImageRef(), 1);
    member("cover").Write(record, platform::UIImageRef());
    EXPECT_EQ(settings.cover, nullptr);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(member("cover").Read(record)));
}

TEST(EnumerationDescription, MembersByPositionNameAndValue)
{
    const platform::EnumerationType& slot = platform::EnumerationTypeOf<sample::Slot>();
    ASSERT_EQ(slot.Members().size(), 3u);
    // MemberAt indexes declaration order, so position 2 is Last with value 4, and position 3
    // raises.
    EXPECT_EQ(slot.MemberAt(2).name, "Last");
    EXPECT_EQ(slot.MemberAt(2).value, 4);
    EXPECT_EQ(KindOfFailure([&] { slot.MemberAt(3); }), FailureKind::ArgumentOutOfRange);
    ASSERT_NE(slot.FindByName("Second"), nullptr);
    EXPECT_EQ(slot.FindByName("Second")->value, 1);
    // Name lookup is case-sensitive, and a value without a member gives a null pointer.
    EXPECT_EQ(slot.FindByName("second"), nullptr);
    EXPECT_EQ(slot.FindByValue(3), nullptr);

    EXPECT_EQ(platform::EnumerationToInt64(sample::Slot::Last), 4);
    EXPECT_EQ(platform::EnumerationFromInt64<sample::Slot>(1), sample::Slot::Second);
    // 1LL << 33 exceeds the int32 underlying type, so the conversion raises instead of truncating.
    EXPECT_EQ(KindOfFailure([] { platform::EnumerationFromInt64<sample::Slot>(1LL << 33); }),
        FailureKind::ArgumentOutOfRange);
}
