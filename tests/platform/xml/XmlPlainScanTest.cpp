#include "platform/xml/XmlPlainScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The events as one text: "<name>" for a start, "</>" for an end, texts as they come.
class Recorder : public platform::detail::PlainEvents {
public:
    void Start(std::string_view name) override { out += "<" + std::string(name) + ">"; }
    void End() override { out += "</>"; }
    void Text(std::string_view text) override { out += text; }

    std::string out;
};

// The events of a plain document, or nothing when it is left to the library; the document is
// handed over at most `piece` bytes at a time.
std::optional<std::string> Scan(const std::string& document, std::size_t piece)
{
    std::size_t at = 0;
    Recorder events;
    bool plain = platform::detail::ScanPlainDocument(
        [&](char* buffer, std::size_t capacity) {
            std::size_t n = std::min({ capacity, piece, document.size() - at });
            std::memcpy(buffer, document.data() + at, n);
            at += n;
            return n;
        },
        events);
    if (!plain)
        return std::nullopt;
    return events.out;
}

} // namespace

// Which documents are read without the library, and to which events. Everything the library
// refuses is left to it, and so is everything outside the writer's plain form.
TEST(XmlPlainScan, ReadsTheWritersPlainFormAndLeavesEverythingElseToTheLibrary)
{
    const std::string D = Declaration;
    struct Case {
        std::string document;
        std::optional<std::string> events; // nothing: left to the library
    };
    const std::vector<Case> cases = {
        // Read without the library.
        { D + "\n<a>\n  <b>x</b>\n  <c/>\n</a>\n \t\n", "<a>\n  <b>x</>\n  <c></>\n</>" },
        { D + "<a/>", "<a></>" },
        { D + "<L><t>&lt;&gt;&amp;&quot;&apos;&#13;&#x263A;&#128512;&#xE9;</t></L>",
            "<L><t><>&\"'\r\xE2\x98\xBA\xF0\x9F\x98\x80\xC3\xA9</></>" },
        { D + "<a>\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80 \xEF\xBF\xBD \x7F ] ]] ]>> > '\"</a>",
            "<a>\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80 \xEF\xBF\xBD \x7F ] ]] ]>> > '\"</>" },
        { D + "<x_1.y-z><A_/></x_1.y-z>", "<x_1.y-z><A_></></>" },
        // Outside the plain form, though the library reads them.
        { "<a/>", std::nullopt },
        { "\xEF\xBB\xBF" + D + "<a/>", std::nullopt },
        { "<?xml version='1.0' encoding='UTF-8'?><a/>", std::nullopt },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>", std::nullopt },
        { D + "<a b=\"1\"/>", std::nullopt },
        { D + "<a ><b/></a>", std::nullopt },
        { D + "<a></a >", std::nullopt },
        { D + "<p:a xmlns:p=\"urn:x\"/>", std::nullopt },
        { D + "<a><!-- c --></a>", std::nullopt },
        { D + "<a><![CDATA[x]]></a>", std::nullopt },
        { D + "<a><?pi x?></a>", std::nullopt },
        { D + "<a/><!-- after -->", std::nullopt },
        { D + "<a>x\r\ny</a>", std::nullopt },
        { D + "<a>\xC3\xA9</a>\r\n", std::nullopt },
        { D + "<\xC3\xA9/>", std::nullopt },
        { D + "<a>&#x41;&#X41;</a>", std::nullopt },
        { D + "<a>&#00000065;</a>", std::nullopt },
        { D + "<" + std::string(201, 'n') + "/>", std::nullopt },
        // Refused by the library.
        { "", std::nullopt },
        { D, std::nullopt },
        { D + "\n  \n", std::nullopt },
        { D + "<!DOCTYPE a><a/>", std::nullopt },
        { D + "x<a/>", std::nullopt },
        { D + "<a/>x", std::nullopt },
        { D + "<a/><b/>", std::nullopt },
        { D + "<a><b></a></b>", std::nullopt },
        { D + "<a><b></b>", std::nullopt },
        { D + "<a><b", std::nullopt },
        { D + "<a>x", std::nullopt },
        { D + "<a>a < b</a>", std::nullopt },
        { D + "<a>x]]>y</a>", std::nullopt },
        { D + "<1a/>", std::nullopt },
        { D + "<a>&foo;</a>", std::nullopt },
        { D + "<a>&lt</a>", std::nullopt },
        { D + "<a>&#;</a>", std::nullopt },
        { D + "<a>&#x;</a>", std::nullopt },
        { D + "<a>&#0;</a>", std::nullopt },
        { D + "<a>&#1;</a>", std::nullopt },
        { D + "<a>&#xD800;</a>", std::nullopt },
        { D + "<a>&#xFFFE;</a>", std::nullopt },
        { D + "<a>&#x110000;</a>", std::nullopt },
        { D + "<a>\x01</a>", std::nullopt },
        { D + "<a>" + std::string(1, '\0') + "</a>", std::nullopt },
        // Not UTF-8 or no character: overlong, surrogate, non-characters, beyond U+10FFFF,
        // a lone lead or continuation byte, a sequence cut short.
        { D + "<a>\xC0\x80</a>", std::nullopt },
        { D + "<a>\xC1\xBF</a>", std::nullopt },
        { D + "<a>\xE0\x9F\xBF</a>", std::nullopt },
        { D + "<a>\xED\xA0\x80</a>", std::nullopt },
        { D + "<a>\xEF\xBF\xBE</a>", std::nullopt },
        { D + "<a>\xEF\xBF\xBF</a>", std::nullopt },
        { D + "<a>\xF0\x8F\xBF\xBF</a>", std::nullopt },
        { D + "<a>\xF4\x90\x80\x80</a>", std::nullopt },
        { D + "<a>\xF5\x80\x80\x80</a>", std::nullopt },
        { D + "<a>\xE9</a>", std::nullopt },
        { D + "<a>\x80</a>", std::nullopt },
        { D + "<a>\xE2\x98</a>", std::nullopt },
        { D + "<a>\xE2\x98", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.document));
        // Handed over whole and a byte or a few at a time: the same outcome.
        for (std::size_t piece : { std::size_t(1), std::size_t(3), std::size_t(1) << 20 })
            EXPECT_EQ(Scan(c.document, piece), c.events) << piece << " bytes a time";
    }

    // Nesting up to a depth is read; deeper nesting is left to the library.
    auto nested = [&](int depth) {
        std::string document = D;
        for (int i = 0; i < depth; ++i)
            document += "<n>";
        for (int i = 0; i < depth; ++i)
            document += "</n>";
        return document;
    };
    EXPECT_TRUE(Scan(nested(100), 1 << 20));
    EXPECT_FALSE(Scan(nested(101), 1 << 20));
}

// A document longer than the scan's buffer, with characters, references and tags lying across
// every place where the buffer is refilled.
TEST(XmlPlainScan, ALongDocumentGivesTheEventsOfItsText)
{
    std::string document = Declaration + "\n<list>";
    std::string expected = "<list>";
    for (int i = 0; i < 9000; ++i) {
        std::string title = std::string(std::size_t(i % 23), 'x') + "\xE2\x98\xBA\xF0\x9F\x98\x80";
        document += "\n  <entry><title>" + title + "&amp;&#x263A;</title></entry>";
        expected += "\n  <entry><title>" + title + "&\xE2\x98\xBA</></>";
    }
    document += "\n</list>\n";
    expected += "\n</>";
    ASSERT_GT(document.size(), std::size_t(4 * 64 * 1024));
    EXPECT_EQ(Scan(document, 1 << 20), expected);
    EXPECT_EQ(Scan(document, 4093), expected);

    // Broken near the end: left to the library.
    std::string broken = document;
    broken.insert(broken.size() - 20, "\xFF");
    EXPECT_FALSE(Scan(broken, 1 << 20));
}
