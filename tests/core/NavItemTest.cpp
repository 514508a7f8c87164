/*
 * Tests how NavItemFromXml reads a reply element and how NavItem constructors fill an entry. The
 * parameterized cases wrap attribute text in a child element and compare every field with an
 * Expected value whose defaults match an empty item. Together the cases show that attributes are
 * converted in a fixed order and that the first failed conversion stops the read, so later fields
 * keep their defaults. Other tests check that every construction gets a fresh entry id in
 * lowercase UUID form, that a copy keeps it, and that long server texts are cut to
 * MaxEntryTextCodePoints.
 */
#include "core/NavItem.h"

#include "platform/foundation/Text.h"
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Puts the element inside a namespaced root so the reader gets it as a child, as in a reply; at(0)
// throws if the attribute text broke the element.
std::shared_ptr<NavItem> FromElement(const std::string& attributes)
{
    auto document = platform::XmlDocument::Parse(
        "<r xmlns='urn:calyxo:test-server'><child " + attributes + "/></r>");
    return NavItemFromXml(document.Root().Children().at(0));
}

// What a test expects of an item read from a reply element; the rest must stay at defaults.
struct Expected {
    std::string title {};
    std::string coverId {};
    std::string album {};
    std::string artist {};
    std::string id {};
    // True because an element with no isDir reads as a folder (see NoAttributesIsAContainer).
    bool isFolder = true;
    std::int64_t size = 0;
    std::int32_t durationSeconds = 0;
    std::int32_t bitRate = 0;
    std::string year {};
    std::string genre {};
};

struct ReadCase {
    const char* name;
    std::string attributes;
    Expected expected;
};

// Makes gtest print only the case name, not the struct's bytes, when a case fails.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class NavItemFromXmlTest : public testing::TestWithParam<ReadCase> { };

// Attributes read after duration; in DurationWithLetterStopsTheRead none of them may be stored.
const std::string AllAfterDuration = "bitRate='128' year='2019' genre='Jazz'";

// Read order, as these cases show: title or name, coverArt, album, artist, id, isDir, size,
// duration, bitRate, year, genre. For example, isDir='yes' is not a boolean word, so title, read
// before it, is kept while size and genre stay at their defaults. size holds 5000000000, but
// bitRate is 32-bit and that value stops the read.
const ReadCase ReadCases[] = {
    { "NoAttributesIsAContainer", "", {} },
    { "NameIsTheTitle", "name='Alpha Quartet'", { .title = "Alpha Quartet" } },
    { "TitleWinsOverName", "title='Dawn' name='Alpha'", { .title = "Dawn" } },
    { "EveryAttribute",
        "id='s1' title='Dawn' isDir='false' album='First Light' artist='Alpha Quartet' "
        "coverArt='c1' size='2430000' duration='152' bitRate='128' year='2019' genre='Jazz' "
        "suffix='mp3' track='3'",
        { .title = "Dawn",
            .coverId = "c1",
            .album = "First Light",
            .artist = "Alpha Quartet",
            .id = "s1",
            .isFolder = false,
            .size = 2430000,
            .durationSeconds = 152,
            .bitRate = 128,
            .year = "2019",
            .genre = "Jazz" } },
    { "FolderFlagUpperCase", "isDir='TRUE'", { .isFolder = true } },
    { "FolderFlagFalseWithSpaces", "isDir='  false '", { .isFolder = false } },
    { "FolderFlagFalseMixedCase", "isDir='False'", { .isFolder = false } },
    { "FolderFlagNoWordStopsTheRead", "isDir='yes' size='5' title='Kept' genre='Lost'",
        { .title = "Kept" } },
    { "DurationWithLetterStopsTheRead",
        "title='Dawn' coverArt='c1' album='L' artist='A' id='s1' isDir='false' size='99' "
        "duration='12a' "
            + AllAfterDuration,
        { .title = "Dawn",
            .coverId = "c1",
            .album = "L",
            .artist = "A",
            .id = "s1",
            .isFolder = false,
            .size = 99 } },
    { "SizeBeyond32Bits", "size='5000000000' duration='7'",
        { .size = 5000000000, .durationSeconds = 7 } },
    { "BitRateBeyond32BitsStopsTheRead", "size='5' bitRate='5000000000' year='2019' genre='Jazz'",
        { .size = 5 } },
    { "NumbersWithSignsAndSpaces", "size=' -12 ' duration='+152' bitRate=' 320'",
        { .size = -12, .durationSeconds = 152, .bitRate = 320 } },
    { "EmptyNumberStopsTheRead", "duration='' bitRate='128'", {} },
    { "EmptyTextsAreStored", "title='' year=''", {} },
};

TEST_P(NavItemFromXmlTest, ReadsInOrderAndStopsAtTheFirstBadConversion)
{
    const ReadCase& c = GetParam();
    auto item = FromElement(c.attributes);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, c.expected.title);
    EXPECT_EQ(item->coverId, c.expected.coverId);
    EXPECT_EQ(item->album, c.expected.album);
    EXPECT_EQ(item->artist, c.expected.artist);
    EXPECT_EQ(item->id, c.expected.id);
    EXPECT_EQ(item->isFolder, c.expected.isFolder);
    EXPECT_EQ(item->size, c.expected.size);
    EXPECT_EQ(item->durationSeconds, c.expected.durationSeconds);
    EXPECT_EQ(item->bitRate, c.expected.bitRate);
    EXPECT_EQ(item->year, c.expected.year);
    EXPECT_EQ(item->genre, c.expected.genre);
    EXPECT_FALSE(item->isPlaylist);
    // 36 is the length of a hyphenated UUID text: 32 hex digits and four hyphens.
    EXPECT_EQ(item->entryId.size(), 36u);
}

// Each case name becomes the test name's suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, NavItemFromXmlTest, testing::ValuesIn(ReadCases),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(NavItemFromXml, TwoItemsFromOneElementAreTwoEntries)
{
    auto document = platform::XmlDocument::Parse("<child id='s1' title='Dawn'/>");
    auto first = NavItemFromXml(document.Root());
    auto second = NavItemFromXml(document.Root());
    EXPECT_EQ(first->id, second->id);
    // The server id matches, but IsSameEntry compares entry ids, and each read makes a new one.
    EXPECT_FALSE(first->IsSameEntry(*second));
}

TEST(NavItem, ConstructorsGiveDefaultsAndAFreshEntryId)
{
    NavItem plain;
    NavItem titled("Evening");
    NavItem withId("Evening", "p1");
    EXPECT_EQ(plain.title, "");
    EXPECT_TRUE(plain.isFolder);
    EXPECT_FALSE(plain.isPlaylist);
    EXPECT_EQ(titled.title, "Evening");
    EXPECT_EQ(titled.id, "");
    EXPECT_EQ(withId.title, "Evening");
    EXPECT_EQ(withId.id, "p1");

    const std::regex pattern("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    for (const NavItem* item : { &plain, &titled, &withId })
        EXPECT_TRUE(std::regex_match(item->entryId, pattern)) << item->entryId;
    EXPECT_FALSE(plain.IsSameEntry(titled));
    EXPECT_FALSE(titled.IsSameEntry(withId));

    // Copying keeps the entry id, so the copy counts as the same entry.
    NavItem copy = withId;
    EXPECT_TRUE(copy.IsSameEntry(withId));
}

} // namespace

namespace {

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is 0xC3 0xA9, so 0xC3
// counts and 0xA9 does not, giving 1.
std::size_t CodePoints(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

} // namespace

// A server text far longer than any real one is cut when the entry is built, so no list, queue
// or screen ever holds the rest.
TEST(NavItem, EveryShownServerTextIsCutWhenTheEntryIsBuilt)
{
    std::string text;
    // 100000 repeats give 600000 code points, far above the bound.
    for (int i = 0; i < 100'000; ++i)
        text += "\u00e9tude "; // six code points, seven bytes
    // The expected text comes from the same cut function, so the test does not depend on the form
    // of the cut.
    const std::string expected = platform::CutToCodePoints(text, MaxEntryTextCodePoints);
    ASSERT_EQ(CodePoints(expected), MaxEntryTextCodePoints);

    auto fromReply = FromElement("id='s1' coverArt='c1' isDir='false' title='" + text + "' album='"
        + text + "' artist='" + text + "' genre='" + text + "' year='" + text + "'");
    for (const std::string* member : { &fromReply->title, &fromReply->album, &fromReply->artist,
             &fromReply->genre, &fromReply->year })
        EXPECT_EQ(*member, expected);
    EXPECT_EQ(fromReply->id, "s1");
    EXPECT_EQ(fromReply->coverId, "c1");
    EXPECT_FALSE(fromReply->isFolder);

    // Index and playlist entries are built from their title alone.
    EXPECT_EQ(NavItem(text).title, expected);
    EXPECT_EQ(NavItem(text, "p1").title, expected);
    // A text at the bound is kept whole.
    const std::string atBound
        = expected.substr(0, expected.size() - std::string("\u2026").size()) + "x";
    ASSERT_EQ(CodePoints(atBound), MaxEntryTextCodePoints);
    EXPECT_EQ(NavItem(atBound).title, atBound);
}
