/*
 * Tests XmlDocument parsing and XmlNavigator reading: names, namespace URIs, attributes, text
 * values and child elements. It also covers OuterXml output and parsing it again, and the inputs
 * Parse must refuse. ExpectRefused parses a text that must fail, checks that nothing reached
 * stderr, and returns the Format failure so that callers can inspect its message. Refused inputs
 * include every truncation of a reply, malformed markup, any document type declaration and texts
 * over MaxDocumentBytes. A missing file given to ParseFile fails with Io.
 */
#include "platform/xml/XmlDocument.h"
#include "platform/foundation/Failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using platform::Failure;
using platform::FailureKind;
using platform::XmlDocument;
using platform::XmlNavigator;
using platform::XmlNodeKind;

namespace {

// Parses and expects a Format failure without a word on the console.
Failure ExpectRefused(const std::string& text)
{
    // Capture starts before parsing, so console output from the parser is caught as well.
    testing::internal::CaptureStderr();
    try {
        XmlDocument::Parse(text);
    } catch (const Failure& failure) {
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(failure.Kind(), FailureKind::Format) << failure.what();
        return failure;
    }
    // A successful parse still has to end the capture so that a later capture can start. The
    // output is discarded.
    testing::internal::GetCapturedStderr();
    ADD_FAILURE() << "parsed: " << text;
    // A placeholder so the caller always gets a Failure back, even after ADD_FAILURE.
    return Failure("parsed");
}

// The reply has a comment, text between elements, a CDATA section, an &amp; reference and an empty
// attribute. Each of these is checked in the first test.
const std::string Reply = R"(<?xml version="1.0" encoding="UTF-8"?>
<server-response xmlns="urn:calyxo:test-server" status="ok" version="1.2.0">
  <!-- a comment is no child element -->
  <directory id="a1" name="Alpha &amp; Omega">
    <child id="al1" title="First Light" isDir="true" empty=""/>
    text between
    <child id="s1" title="Dawn" isDir="false"><![CDATA[<raw>]]> and more</child>
  </directory>
</server-response>
)";

} // namespace

TEST(XmlDocument, NavigatorReadsNamesAttributesTextsAndChildren)
{
    XmlDocument doc = XmlDocument::Parse(Reply);
    XmlNavigator root = doc.Root();
    EXPECT_EQ(root.Kind(), XmlNodeKind::Element);
    // The document navigator is the document node; its Root() is the same element as doc.Root().
    EXPECT_EQ(doc.Navigator().Kind(), XmlNodeKind::Document);
    EXPECT_EQ(doc.Navigator().Root(), root);
    EXPECT_EQ(root.LocalName(), "server-response");
    EXPECT_EQ(root.NamespaceUri(), "urn:calyxo:test-server");
    EXPECT_EQ(root.Attribute("status"), "ok");
    EXPECT_EQ(root.Attribute("missing"), std::nullopt);

    auto top = root.Children();
    // The comment is not a child element, so directory is the only child.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].Attribute("name"), "Alpha & Omega");
    auto children = top[0].Children();
    // The text between the two child elements is not a child element either.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].Attribute("id"), "al1");
    EXPECT_EQ(children[1].Attribute("id"), "s1");
    // An empty attribute reads as an empty string, not std::nullopt; HasAttribute tells it apart
    // from a missing one.
    EXPECT_EQ(children[0].Attribute("empty"), std::string());
    EXPECT_TRUE(children[0].HasAttribute("empty"));
    EXPECT_FALSE(children[0].HasAttribute("size"));
    // Value joins the CDATA content "<raw>" with the text " and more" that follows it.
    EXPECT_EQ(children[1].Value(), "<raw> and more");
    // Root() from a nested node returns the document's root element.
    EXPECT_EQ(children[1].Root(), root);
    EXPECT_TRUE(children[0].Children().empty());
}

TEST(XmlDocument, AttributeByNameIgnoresNamespacedAttributes)
{
    // Attribute looks up unqualified names only, so a prefixed x:id is not found by "id".
    XmlDocument doc = XmlDocument::Parse(R"(<r xmlns:x="urn:x" x:id="wrong"/>)");
    EXPECT_EQ(doc.Root().Attribute("id"), std::nullopt);
}

TEST(XmlDocument, ChildOuterXmlParsedAgainKeepsItsNamespaces)
{
    XmlDocument doc
        = XmlDocument::Parse(R"(<r xmlns="urn:one" xmlns:p="urn:two" xmlns:unused="urn:three">
        <a p:flag="yes"><p:b/><c>x</c></a></r>)");
    XmlNavigator a = doc.Root().Children().at(0);
    std::string outer = a.OuterXml();
    // The unused namespace declaration is not carried into the child's OuterXml.
    EXPECT_EQ(outer.find("urn:three"), std::string::npos) << outer;

    // Parsing the child's text and loading it straight from the navigator must give the same
    // namespaces.
    for (XmlDocument again : { XmlDocument::Parse(outer), XmlDocument::Load(a) }) {
        XmlNavigator root = again.Root();
        EXPECT_EQ(root.LocalName(), "a");
        // The inherited default namespace is declared on the new root.
        EXPECT_EQ(root.NamespaceUri(), "urn:one");
        auto kids = root.Children();
        ASSERT_EQ(kids.size(), 2u);
        EXPECT_EQ(kids[0].NamespaceUri(), "urn:two");
        EXPECT_EQ(kids[1].NamespaceUri(), "urn:one");
        EXPECT_EQ(kids[1].Value(), "x");
        // "@*" selects the single attribute, which keeps its prefixed namespace.
        auto flag = root.Select("@*");
        ASSERT_EQ(flag.size(), 1u);
        EXPECT_EQ(flag[0].NamespaceUri(), "urn:two");
        EXPECT_EQ(flag[0].Value(), "yes");
    }
}

TEST(XmlDocument, OuterXmlKeepsCharactersAndEscapesMarkup)
{
    // The expected, decoded value: the input spells <, " , & and > as references, and the UTF-8
    // bytes stay as they are.
    std::string title = "Caf\xC3\xA9 <\"&'> \xE2\x99\xAA";
    XmlDocument doc = XmlDocument::Parse(
        "<r><song title=\"Caf\xC3\xA9 &lt;&quot;&amp;'&gt; \xE2\x99\xAA\">a &lt; b</song></r>");
    XmlNavigator song = doc.Root().Children().at(0);
    // Document OuterXml writes the UTF-8 bytes unescaped and has no XML declaration.
    std::string outer = doc.OuterXml();
    EXPECT_NE(outer.find("Caf\xC3\xA9"), std::string::npos) << outer;
    EXPECT_EQ(outer.find("<?xml"), std::string::npos) << outer;

    XmlNavigator again = XmlDocument::Parse(outer).Root().Children().at(0);
    EXPECT_EQ(again.Attribute("title"), title);
    EXPECT_EQ(again.Value(), "a < b");
    // A child's OuterXml on its own must read back to the same title.
    EXPECT_EQ(XmlDocument::Parse(song.OuterXml()).Root().Attribute("title"), title);
}

TEST(XmlDocument, DeclaredEncodingIsReadAndOuterXmlIsUtf8)
{
    // With ISO-8859-1 declared, the single byte in the attribute is read and converted to its
    // two-byte UTF-8 form.
    XmlDocument doc
        = XmlDocument::Parse("<?xml version='1.0' encoding='ISO-8859-1'?><r t='Caf\xE9'/>");
    EXPECT_EQ(doc.Root().Attribute("t"), "Caf\xC3\xA9");
    EXPECT_EQ(doc.OuterXml(), "<r t=\"Caf\xC3\xA9\"/>");
}

TEST(XmlDocument, OuterXmlAndLoadNeedAnElement)
{
    XmlDocument doc = XmlDocument::Parse(R"(<r id="1">text</r>)");
    auto attribute = doc.Root().Select("@id");
    ASSERT_EQ(attribute.size(), 1u);
    // OuterXml of the document node is the same as that of its root element.
    EXPECT_EQ(doc.Navigator().OuterXml(), doc.Root().OuterXml());
    try {
        // An attribute has no outer markup of its own, so OuterXml throws InvalidOperation. Load
        // refuses it too.
        attribute[0].OuterXml();
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Kind(), FailureKind::InvalidOperation);
    }
    EXPECT_THROW(XmlDocument::Load(attribute[0]), Failure);
}

TEST(XmlDocument, NavigatorsOutliveTheirDocumentHandle)
{
    // The XmlDocument handle is destroyed when the lambda returns. The navigator taken from it
    // must still read its node and reach the document.
    XmlNavigator child = [] {
        XmlDocument doc = XmlDocument::Parse(Reply);
        return doc.Root().Children().at(0).Children().at(1);
    }();
    EXPECT_EQ(child.Attribute("title"), "Dawn");
    EXPECT_EQ(child.Document().Root().LocalName(), "server-response");
}

TEST(XmlDocument, EveryTruncationOfAReplyFails)
{
    // Cutting at the last '>' drops the trailing newline. Every shorter prefix, from the empty
    // string up, is then a true truncation.
    std::string whole = Reply.substr(0, Reply.rfind('>') + 1);
    ASSERT_NO_THROW(XmlDocument::Parse(whole));
    for (size_t length = 0; length < whole.size(); ++length)
        ExpectRefused(whole.substr(0, length));
}

TEST(XmlDocument, MalformedDocumentsFailWithTheFirstError)
{
    Failure failure = ExpectRefused("<r>\n<a></b>\n<c></r>");
    EXPECT_NE(std::string(failure.what()).find("line 2"), std::string::npos) << failure.what();

    // Refused inputs: empty, blank, text only, two roots, a duplicate attribute, an undefined
    // entity, an unbound prefix, bytes that are not UTF-8, and a declaration without an element.
    for (const char* text : { "", "   ", "no markup", "<r/><second/>", "<r a='1' a='2'/>",
             "<r>&undefined;</r>", "<p:r/>", "<r>\xFF\xFE</r>", "<?xml version='1.0'?>" })
        ExpectRefused(text);
}

TEST(XmlDocument, EntityDefinitionsAreRefused)
{
    // Entities defined in nine levels, each expanding to ten of the level below.
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [
 <!ENTITY lol "lol">
 <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
 <!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
 <!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">
 <!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">
 <!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">
 <!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">
 <!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">
]>
<lolz>&lol9;</lolz>)";

    // A file the external entity would pull in if the parser followed it.
    std::filesystem::path secret
        = std::filesystem::path(testing::TempDir()) / "calyxo-xml-secret.txt";
    // The file an external entity or external subset would reference; it is removed at the end.
    std::ofstream(secret) << "SECRET";
    const std::string external
        = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ENTITY x SYSTEM \"file://" + secret.string()
        + "\"> ]>\n<r>&x;</r>";
    const std::string externalSubset = "<!DOCTYPE r SYSTEM \"file://" + secret.string() + "\"><r/>";

    // Even a document type declaration without definitions is refused, and every refusal must
    // mention "document type".
    for (const std::string& text :
        { laughs, external, externalSubset, std::string("<!DOCTYPE r><r/>") }) {
        Failure failure = ExpectRefused(text);
        EXPECT_NE(std::string(failure.what()).find("document type"), std::string::npos)
            << failure.what();
    }
    std::filesystem::remove(secret);
}

TEST(XmlDocument, DocumentsAboveTheSizeLimitAreRefused)
{
    std::string big = "<r>";
    // The text is the tags plus MaxDocumentBytes spaces, so it is 7 bytes over the limit.
    big.append(XmlDocument::MaxDocumentBytes, ' ');
    big += "</r>";
    ExpectRefused(big);
}

TEST(XmlDocument, ParseFileReadsAFileAndFailsWithIoWhenMissing)
{
    auto path = std::filesystem::path(testing::TempDir()) / "calyxo-xml-parse-file.xml";
    std::ofstream(path) << Reply;
    EXPECT_EQ(XmlDocument::ParseFile(path).Root().Attribute("status"), "ok");
    // After removal the same path must fail with Io, not Format.
    std::filesystem::remove(path);
    try {
        XmlDocument::ParseFile(path);
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Kind(), FailureKind::Io);
    }
}
