/*
 * Tests XmlSerializer, which writes described records, enumerations and lists of them as XML text
 * and reads them back. The sample types describe their members through DescribeRecord and
 * DescribeEnumeration overloads selected by TypeTag. The order of Field calls is the element order
 * written, a Property member is computed and neither written nor read, and the mark on Profile's
 * password keeps that member out of written text while still reading it. The tests check round
 * trips, number formats, tolerance of unknown and missing elements, strict value conversion, and
 * that streaming a text, walking its parsed document and reading a file all agree.
 */
#include "platform/xml/XmlSerializer.h"
#include "platform/foundation/Failure.h"
#include "platform/runtime/RecordDescription.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using platform::Failure;
using platform::FailureKind;
using platform::XmlSerializer;

namespace sample {

// The values are not contiguous, and they are written by member name rather than by number.
enum class Slot : std::int32_t { server1 = 0, server2 = 1, server5 = 4 };

struct Profile {
    std::string name;
    // The default address, kept when a read text has no address element.
    std::string address = "http://127.0.0.1:4747";
    std::string password; // read from older files only
};

struct Entry {
    std::string id;
    bool isFolder = true;
    std::int64_t size = 0;
    std::int32_t duration = 0;
    std::string title;
};

struct Settings {
    Profile server1;
    Profile server2;
    // These defaults are what a read keeps for members the text leaves out.
    Slot selectedServer = Slot::server1;
    float maxQueueLength = 100.0f;
    bool restoreQueue = true;
    platform::Date changed = platform::Date::FromUnixMilliseconds(0);
    std::vector<std::shared_ptr<Entry>> favourites;
    std::string note = "default note";

    // Computed from server1, described as a Property, and never written or read.
    std::string Caption() const { return "settings of " + server1.name; }
};

// A record with a picture, as a form may show one; the platform's image is only named here.
struct Framed {
    std::string title = "untitled";
    // Described as a field but never written or read.
    platform::Ref<platform::UIImage> cover;
};

const platform::RecordType& DescribeRecord(platform::TypeTag<Framed>)
{
    static const platform::RecordType type = platform::RecordDescription<Framed>("Framed")
                                                 .Field("title", &Framed::title)
                                                 .Field("cover", &Framed::cover);
    return type;
}

const platform::EnumerationType& DescribeEnumeration(platform::TypeTag<Slot>)
{
    // Names are matched exactly: "Server1" does not convert.
    static const platform::EnumerationType type = platform::EnumerationDescription<Slot>("Slot")
                                                      .Member("server1", Slot::server1)
                                                      .Member("server2", Slot::server2)
                                                      .Member("server5", Slot::server5);
    return type;
}

const platform::RecordType& DescribeRecord(platform::TypeTag<Profile>)
{
    static const platform::RecordType type = platform::RecordDescription<Profile>("Profile")
                                                 .Field("name", &Profile::name)
                                                 .Field("address", &Profile::address)
                                                 .Field("password", &Profile::password)
                                                 .Mark(std::string(XmlSerializer::NotWrittenMark));
    return type;
}

const platform::RecordType& DescribeRecord(platform::TypeTag<Entry>)
{
    static const platform::RecordType type = platform::RecordDescription<Entry>("Entry")
                                                 .Field("id", &Entry::id)
                                                 .Field("isFolder", &Entry::isFolder)
                                                 .Field("size", &Entry::size)
                                                 .Field("duration", &Entry::duration)
                                                 .Field("title", &Entry::title);
    return type;
}

const platform::RecordType& DescribeRecord(platform::TypeTag<Settings>)
{
    // The caption property sits between favourites and note, yet written text goes straight from
    // favourites to note.
    static const platform::RecordType type = platform::RecordDescription<Settings>("Settings")
                                                 .Field("server1", &Settings::server1)
                                                 .Field("server2", &Settings::server2)
                                                 .Field("selectedServer", &Settings::selectedServer)
                                                 .Field("maxQueueLength", &Settings::maxQueueLength)
                                                 .Field("restoreQueue", &Settings::restoreQueue)
                                                 .Field("changed", &Settings::changed)
                                                 .Field("favourites", &Settings::favourites)
                                                 .Property("caption", &Settings::Caption)
                                                 .Field("note", &Settings::note);
    return type;
}

} // namespace sample

using sample::Entry;
using sample::Profile;
using sample::Settings;
using sample::Slot;

namespace {

using Entries = std::vector<std::shared_ptr<Entry>>;

std::shared_ptr<Entry> MakeEntry(std::string id, bool folder, std::int64_t size, std::string title)
{
    auto entry = std::make_shared<Entry>();
    entry->id = std::move(id);
    entry->isFolder = folder;
    entry->size = size;
    // Every entry gets a negative duration, so signed 32-bit values are covered in every round
    // trip.
    entry->duration = -7;
    entry->title = std::move(title);
    return entry;
}

void ExpectSameEntry(const Entry& a, const Entry& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.isFolder, b.isFolder);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.title, b.title);
}

// Returns the failure a read of `text` throws. A successful read is itself a test failure and
// yields a placeholder.
Failure ReadFailure(const std::string& text)
{
    try {
        XmlSerializer::Read<Settings>(text);
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "read: " << text;
    return Failure("read");
}

} // namespace

TEST(XmlSerializer, NestedRecordRoundTripKeepsEveryValue)
{
    Settings settings;
    settings.server1.name = "Home";
    settings.server1.address = "https://music.example:4040/";
    // An empty name is written as "<name/>", and the padded address must keep its spaces.
    settings.server2.name = "";
    settings.server2.address = "  spaced  ";
    settings.selectedServer = Slot::server5;
    settings.maxQueueLength = 0.1f;
    settings.restoreQueue = false;
    settings.changed = platform::Date::FromUnixMilliseconds(1702400000123);
    settings.favourites = { MakeEntry("s1", false, 5000000000, "Dawn"),
        MakeEntry("s2", true, -1, "Caf\xC3\xA9 <&> \"quoted\" ]]> &amp; \xE2\x99\xAA") };
    // CR LF and a trailing newline must both come back unchanged.
    settings.note = "line one\r\nline two\n";

    std::string text = XmlSerializer::Write(settings);
    Settings back = XmlSerializer::Read<Settings>(text);

    EXPECT_EQ(back.server1.name, "Home");
    EXPECT_EQ(back.server1.address, "https://music.example:4040/");
    EXPECT_EQ(back.server2.name, "");
    EXPECT_EQ(back.server2.address, "  spaced  ");
    EXPECT_EQ(back.selectedServer, Slot::server5);
    EXPECT_EQ(back.maxQueueLength, 0.1f);
    EXPECT_FALSE(back.restoreQueue);
    EXPECT_EQ(back.changed.UnixMilliseconds(), 1702400000123);
    ASSERT_EQ(back.favourites.size(), 2u);
    ExpectSameEntry(*back.favourites[0], *settings.favourites[0]);
    ExpectSameEntry(*back.favourites[1], *settings.favourites[1]);
    EXPECT_EQ(back.note, "line one\r\nline two\n");

    // The written form: declaration order, words and shortest numbers, no computed caption.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    // Each piece is searched for after the end of the one before, so the loop checks order as well
    // as presence.
    std::vector<std::string> order = { "<Settings>", "<server1>", "<name>Home</name>", "<server2>",
        "<name/>", "<selectedServer>server5</selectedServer>",
        "<maxQueueLength>0.1</maxQueueLength>", "<restoreQueue>false</restoreQueue>",
        "<changed>1702400000123</changed>", "<favourites>", "<Entry>", "<isFolder>false</isFolder>",
        "<size>5000000000</size>", "<duration>-7</duration>", "<note>" };
    size_t at = 0;
    for (const std::string& piece : order) {
        size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " in\n" << text;
        at = found + piece.size();
    }
    EXPECT_NE(text.find("Caf\xC3\xA9"), std::string::npos) << text;
    EXPECT_EQ(text.find("caption"), std::string::npos) << text;
}

TEST(XmlSerializer, FloatsAreWrittenShortAndReadBackExactly)
{
    struct Case {
        float value;
        const char* text;
    };
    // Each float is written as the shortest text that reads back to the same value. 16777217 is
    // not a float, so it is stored and written as 16777216.
    const std::vector<Case> cases = {
        { 100.0f, "100" },
        { 0.1f, "0.1" },
        { 1.0f / 3.0f, "0.33333334" },
        { 99.9f, "99.9" },
        { -0.0f, "-0" },
        { std::numeric_limits<float>::denorm_min(), "1e-45" },
        { std::numeric_limits<float>::max(), "3.4028235e+38" },
        { 16777217.0f, "16777216" },
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.maxQueueLength = c.value;
        std::string text = XmlSerializer::Write(settings);
        EXPECT_NE(text.find("<maxQueueLength>" + std::string(c.text) + "</maxQueueLength>"),
            std::string::npos)
            << text;
        float back = XmlSerializer::Read<Settings>(text).maxQueueLength;
        // The bit patterns are compared, so -0 must come back as -0 and not merely equal 0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(c.value))
            << c.text;
    }
}

TEST(XmlSerializer, ListRoundTripKeepsOrderAndSkipsEmptyElements)
{
    // The null entry is skipped when writing, so three entries come back. The int64 minimum checks
    // the lowest 64-bit value.
    Entries entries = { MakeEntry("a", true, 1, "First"), nullptr, MakeEntry("b", false, 2, ""),
        MakeEntry("c", false, std::numeric_limits<std::int64_t>::min(), "Third") };
    std::string text = XmlSerializer::Write(entries);
    // A list of Entry records has the root element EntryList.
    EXPECT_NE(text.find("<EntryList>"), std::string::npos) << text;

    auto back = XmlSerializer::Read<Entries>(text);
    ASSERT_EQ(back.size(), 3u);
    ExpectSameEntry(*back[0], *entries[0]);
    ExpectSameEntry(*back[1], *entries[2]);
    ExpectSameEntry(*back[2], *entries[3]);

    // Lists by value, and the empty list.
    std::vector<Entry> values = { *entries[2], *entries[0] };
    auto valuesBack = XmlSerializer::Read<std::vector<Entry>>(XmlSerializer::Write(values));
    ASSERT_EQ(valuesBack.size(), 2u);
    ExpectSameEntry(valuesBack[0], values[0]);
    ExpectSameEntry(valuesBack[1], values[1]);
    EXPECT_TRUE(XmlSerializer::Read<Entries>(XmlSerializer::Write(Entries {})).empty());

    // Reading into a list that holds entries replaces them.
    Entries filled = { MakeEntry("old", true, 0, "") };
    // ReadList clears the one old entry and ends with the three read from `text`.
    XmlSerializer::ReadList(text, platform::RecordListOf(filled));
    EXPECT_EQ(filled.size(), 3u);
}

TEST(XmlSerializer, UnknownElementsAreIgnoredAndMissingMembersKeepDefaults)
{
    // Unknown elements appear at the top, inside a record and inside the list, and the list also
    // holds an Other record. A caption element is present but computed members are not read.
    Settings read = XmlSerializer::Read<Settings>(R"(<?xml version="1.0"?>
<Settings>
  <fromANewerVersion><name>ignored</name></fromANewerVersion>
  <server2><unknown/><name>Work</name></server2>
  <favourites>
    <Other><id>x</id></Other>
    <Entry><id>e1</id><rating>5</rating></Entry>
  </favourites>
  <caption>a computed member is never read</caption>
  <restoreQueue>false</restoreQueue>
</Settings>)");
    Settings defaults;
    EXPECT_EQ(read.server1.address, defaults.server1.address);
    EXPECT_EQ(read.server2.name, "Work");
    EXPECT_EQ(read.server2.address, defaults.server2.address);
    EXPECT_EQ(read.selectedServer, Slot::server1);
    EXPECT_EQ(read.maxQueueLength, 100.0f);
    EXPECT_FALSE(read.restoreQueue);
    EXPECT_EQ(read.note, "default note");
    // Only the Entry element becomes a favourite; Other is skipped, and rating is ignored while
    // the rest keep Entry's defaults.
    ASSERT_EQ(read.favourites.size(), 1u);
    EXPECT_EQ(read.favourites[0]->id, "e1");
    EXPECT_TRUE(read.favourites[0]->isFolder);
    EXPECT_EQ(read.favourites[0]->size, 0);
}

TEST(XmlSerializer, AMemberMarkedNotWrittenIsStillReadFromOlderFiles)
{
    Settings settings;
    settings.server1.password = "secret";
    // Both the element name and the value must be absent from the written text.
    std::string text = XmlSerializer::Write(settings);
    EXPECT_EQ(text.find("password"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;

    // An older text that still has a password element reads it into the member.
    Settings legacy = XmlSerializer::Read<Settings>(
        "<Settings><server1><name>Old</name><password>clear</password></server1></Settings>");
    EXPECT_EQ(legacy.server1.password, "clear");
    EXPECT_EQ(legacy.server1.name, "Old");
}

// A picture has no text form in our files: an image member is left out when writing, and an
// element of its name is passed over when reading, by either reader, as an unknown one is.
TEST(XmlSerializer, ImageMembersAreNeitherWrittenNorRead)
{
    // The cover is null and the member is omitted from the written text.
    std::string text = XmlSerializer::Write(sample::Framed { "Front", nullptr });
    EXPECT_EQ(text.find("cover"), std::string::npos) << text;
    EXPECT_EQ(XmlSerializer::Read<sample::Framed>(text).title, "Front");

    // The cover element holds text and its own title. The reader must pass over the whole element,
    // so the title read is the outer "Back", not "inner".
    const std::string file
        = "<Framed><cover>iVBORw0KGgo=<title>inner</title></cover><title>Back</title></Framed>";
    // The streaming text reader and the reader of a parsed document must both skip the cover.
    for (const auto& read : { XmlSerializer::Read<sample::Framed>(file),
             XmlSerializer::Read<sample::Framed>(platform::XmlDocument::Parse(file)) }) {
        EXPECT_EQ(read.title, "Back");
        EXPECT_FALSE(read.cover);
    }
}

TEST(XmlSerializer, AValueThatDoesNotConvertFailsTheWholeRead)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // Each case is refused with Format: an unknown or miscased enumeration name, a non-word
    // boolean, a comma decimal, an empty number, a 32-bit overflow, trailing letters, a wrong
    // root, a list root, malformed markup or a document type.
    const std::vector<Case> cases = {
        { "unknown enumeration name",
            "<Settings><selectedServer>server7</selectedServer></Settings>" },
        { "enumeration name in other case",
            "<Settings><selectedServer>Server1</selectedServer></Settings>" },
        { "boolean word", "<Settings><restoreQueue>yes</restoreQueue></Settings>" },
        { "float with a comma", "<Settings><maxQueueLength>1,5</maxQueueLength></Settings>" },
        { "empty number", "<Settings><maxQueueLength/></Settings>" },
        { "32-bit overflow",
            "<Settings><favourites><Entry><duration>2147483648</duration></Entry></favourites></"
            "Settings>" },
        { "trailing letters",
            "<Settings><favourites><Entry><size>12a</size></Entry></favourites></Settings>" },
        { "wrong root", "<Other><restoreQueue>false</restoreQueue></Other>" },
        { "a list where a record belongs", "<SettingsList><Settings/></SettingsList>" },
        { "malformed", "<Settings><restoreQueue>false</Settings>" },
        { "document type", "<!DOCTYPE Settings><Settings/>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadFailure(c.text).Kind(), FailureKind::Format);
    }
    // Surrounding white space around numbers, words and names is accepted.
    Settings spaced = XmlSerializer::Read<Settings>(
        "<Settings><selectedServer> server2 </selectedServer><restoreQueue>\n false\n"
        "</restoreQueue><maxQueueLength> 5 </maxQueueLength></Settings>");
    EXPECT_EQ(spaced.selectedServer, Slot::server2);
    EXPECT_FALSE(spaced.restoreQueue);
    EXPECT_EQ(spaced.maxQueueLength, 5.0f);
}

TEST(XmlSerializer, AnEnumerationValueWithoutANameIsNotWritten)
{
    Settings settings;
    // 7 is not a described Slot member, so Write has no name for it and throws ArgumentOutOfRange.
    settings.selectedServer = static_cast<Slot>(7);
    try {
        XmlSerializer::Write(settings);
        FAIL() << "written";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Kind(), FailureKind::ArgumentOutOfRange);
    }
}

// A text is read as it is parsed, without its document; it must give the records the walk of
// the parsed document gives.
TEST(XmlSerializer, ReadingATextGivesWhatReadingItsDocumentGives)
{
    // Each text must give the same members when streamed as when its parsed document is walked.
    const std::vector<std::string> texts = {
        // Values in pieces: comments, character-data sections, references, markup inside.
        "<Settings><note>a<!-- c "
        "-->b<![CDATA[<c>]]>&amp;&#x263A;<b>d<i>e</i></b>f</note></Settings>",
        // White space only, empty, a member met twice (the last one counts).
        "<Settings><note>  \n </note><server1><name/></server1><note>x</note><note>y</note>"
        "</Settings>",
        // Members inside unknown elements and inside values are no members.
        "<Settings><other><note>no</note><favourites><Entry><id>no</id></Entry></favourites>"
        "</other><server1><name>n<address>no</address></name></server1></Settings>",
        // Names in namespaces are read by their local names.
        "<s:Settings xmlns:s='urn:x' xmlns='urn:y'><s:note>n</s:note><server2><name>w</name>"
        "</server2></s:Settings>",
        // Lists: other elements skipped, entries with nested unknowns, a list met twice.
        "<Settings><favourites><Entry><id>1</id><x><id>no</id></x></Entry>text<Other/>"
        "<Entry/></favourites><favourites><Entry><title>t</title><size> 5 </size></Entry>"
        "</favourites></Settings>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Settings streamed = XmlSerializer::Read<Settings>(text);
        Settings walked = XmlSerializer::Read<Settings>(platform::XmlDocument::Parse(text));
        EXPECT_EQ(streamed.note, walked.note);
        EXPECT_EQ(streamed.server1.name, walked.server1.name);
        EXPECT_EQ(streamed.server1.address, walked.server1.address);
        EXPECT_EQ(streamed.server2.name, walked.server2.name);
        EXPECT_EQ(streamed.restoreQueue, walked.restoreQueue);
        ASSERT_EQ(streamed.favourites.size(), walked.favourites.size());
        for (std::size_t i = 0; i < walked.favourites.size(); ++i)
            ExpectSameEntry(*streamed.favourites[i], *walked.favourites[i]);
    }
    // The first case, spelled out.
    EXPECT_EQ(XmlSerializer::Read<Settings>(texts[0]).note,
        "ab<c>&\xE2\x98\xBA"
        "def");
}

// A long list goes to its writer in pieces and is read from its file a piece at a time; either
// way the text and the records are those of the whole text.
TEST(XmlSerializer, ALongListIsWrittenAndReadInPiecesAsAWholeText)
{
    Entries entries;
    // 4000 entries whose titles hold <, > and &, long enough to be written in many pieces.
    for (int i = 0; i < 4000; ++i)
        entries.push_back(MakeEntry("id" + std::to_string(i), i % 3 == 0, i * 1000003LL,
            "Title <" + std::to_string(i) + "> & " + std::string(std::size_t(i % 40), 'x')));
    const std::string whole = XmlSerializer::Write(entries);

    std::vector<std::string> pieces;
    // The callback form hands the text over in pieces; the pieces joined must equal the one-string
    // form.
    XmlSerializer::Write(entries, [&](std::string_view piece) { pieces.emplace_back(piece); });
    std::string joined;
    for (const std::string& piece : pieces) {
        // About a piece's worth each, never the whole text at once.
        EXPECT_LT(piece.size(), std::size_t(80 * 1024));
        joined += piece;
    }
    EXPECT_GT(pieces.size(), 4u);
    EXPECT_EQ(joined, whole);
    std::string one;
    // A single record written through the callback gives the same text as writing it whole.
    XmlSerializer::Write(*entries[0], [&](std::string_view piece) { one += piece; });
    EXPECT_EQ(one, XmlSerializer::Write(*entries[0]));

    auto path = std::filesystem::path(testing::TempDir()) / "calyxo-xml-long-list.xml";
    // Binary mode keeps the bytes exactly as written, with no newline translation.
    std::ofstream(path, std::ios::binary) << whole;
    Entries read = XmlSerializer::ReadFile<Entries>(path);
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        ExpectSameEntry(*read[i], *entries[i]);

    // Rewrites the file with `contents` and expects ReadFile to fail with `kind`.
    auto fails = [&](const std::string& contents, FailureKind kind) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        try {
            XmlSerializer::ReadFile<Entries>(path);
            ADD_FAILURE() << contents.size() << " bytes read";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), kind);
        }
    };
    // Broken after its first pieces, cut short, empty.
    std::string broken = whole;
    // The break sits in the middle, after many entries have already been read.
    broken.replace(broken.size() / 2, 9, "<Entry><<");
    fails(broken, FailureKind::Format);
    fails(whole.substr(0, whole.size() - 20), FailureKind::Format);
    // An empty file is a Format failure, while a missing file is Io.
    fails("", FailureKind::Format);
    std::filesystem::remove(path);
    try {
        XmlSerializer::ReadFile<Entries>(path);
        ADD_FAILURE() << "a missing file read";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Kind(), FailureKind::Io);
    }
}

// Files in the writer's own form are read without the library, every other file by it. Whether
// a file is read, and to what, or refused, and how, is what the library gives for its text.
TEST(XmlSerializer, AFileIsReadOrRefusedAsTheLibraryReadsOrRefusesItsText)
{
    const std::string D = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string entry = "<Entry><id>a</id><size>5</size><title>t</title></Entry>";
    // 300 nested EntryList elements. Each step prepends an opening tag and appends a closing one.
    std::string deep; // deeper than the library goes
    for (int i = 0; i < 300; ++i)
        deep.insert(0, "<EntryList>").append("</EntryList>");
    // Texts in the writer's own form, texts only the library reads, texts the library refuses, and
    // well-formed texts whose values do not convert.
    std::vector<std::string> texts = {
        // The plain form.
        D + "<EntryList>\n  " + entry + "\n  <Entry/>\n</EntryList>\n",
        D + "<EntryList/>",
        D
            + "<EntryList><Entry><title>&lt;&gt;&amp;&quot;&apos;&#13;&#x263A; \xC3\xA9 ]] &gt;"
              "</title><Other><Entry/></Other><isFolder> false </isFolder></Entry></EntryList>",
        // Read by the library.
        "<EntryList>" + entry + "</EntryList>",
        "\xEF\xBB\xBF" + D + "<EntryList>" + entry + "</EntryList>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><EntryList><Entry><title>\xE9</title>"
        "</Entry></EntryList>",
        D
            + "<EntryList><!-- c --><Entry a=\"1\"><title>x<![CDATA[<y>]]>z</title ></Entry>"
              "</EntryList>\r\n<?pi after?>",
        D + "<e:EntryList xmlns:e=\"urn:x\"><e:Entry><e:id>p</e:id></e:Entry></e:EntryList>",
        D + "<EntryList><Entry><title>a\r\nb\rc</title></Entry></EntryList>",
        D + "<EntryList><Entry><title>&#X41;</title></Entry></EntryList>",
        // Refused by the library.
        "",
        D,
        D + "<!DOCTYPE EntryList><EntryList/>",
        D + "<EntryList/>x",
        D + "<EntryList/><EntryList/>",
        D + "<EntryList><Entry></EntryList></Entry>",
        D + "<EntryList>" + entry,
        D + "<EntryList><Entry><title>a < b</title></Entry></EntryList>",
        D + "<EntryList><Entry><title>]]></title></Entry></EntryList>",
        D + "<EntryList><Entry><title>&nbsp;</title></Entry></EntryList>",
        D + "<EntryList><Entry><title>&#0;</title></Entry></EntryList>",
        D + "<EntryList><Entry><title>\x01</title></Entry></EntryList>",
        D + "<EntryList><Entry><title>\xC0\x80</title></Entry></EntryList>",
        D + "<EntryList><Entry><title>\xED\xA0\x80</title></Entry></EntryList>",
        D + "<EntryList><Entry><title>\xEF\xBF\xBF</title></Entry></EntryList>",
        D + "<EntryList><Entry><title>\xE9t\xE9</title></Entry></EntryList>",
        D + deep,
        // Well-formed, but no list of entries or no value that converts.
        D + "<Other/>",
        D + "<EntryList><Entry><size>99999999999999999999</size></Entry></EntryList>",
        D + "<EntryList><Entry><isFolder>yes</isFolder></Entry></EntryList>",
    };
    // Long: an unusual part or a fault only after many pieces of the plain form.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "\n  <Entry><id>" + std::to_string(i) + "</id><title>\xE2\x98\xBA"
            + std::string(std::size_t(i % 37), 'y') + "</title></Entry>";
    // The same 3000-entry body three times: clean, with a comment just before the end, and with an
    // invalid byte in the last entry.
    texts.push_back(D + "<EntryList>" + many + "\n</EntryList>\n");
    texts.push_back(D + "<EntryList>" + many + "<!-- last -->\n</EntryList>\n");
    texts.push_back(D + "<EntryList>" + many + "<Entry><title>\xFF</title></Entry></EntryList>");

    auto path = std::filesystem::path(testing::TempDir()) / "calyxo-xml-plain-or-not.xml";
    // For each text, reading the file and reading the text must fail in the same way or give the
    // same entries.
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 200)));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        std::optional<Entries> fromFile, fromText;
        std::string fileFailure, textFailure;
        try {
            fromFile = XmlSerializer::ReadFile<Entries>(path);
        } catch (const Failure& failure) {
            // The kind and message are joined into one string, so a single comparison checks both.
            fileFailure = std::to_string(int(failure.Kind())) + " " + failure.what();
        }
        try {
            fromText = XmlSerializer::Read<Entries>(text);
        } catch (const Failure& failure) {
            textFailure = std::to_string(int(failure.Kind())) + " " + failure.what();
        }
        EXPECT_EQ(fileFailure, textFailure);
        ASSERT_EQ(fromFile.has_value(), fromText.has_value());
        // Both reads failed the same way, so there are no entries to compare.
        if (!fromFile)
            continue;
        ASSERT_EQ(fromFile->size(), fromText->size());
        for (std::size_t i = 0; i < fromText->size(); ++i)
            ExpectSameEntry(*(*fromFile)[i], *(*fromText)[i]);
    }
    std::filesystem::remove(path);
}
