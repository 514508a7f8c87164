/*
 * Tests XPath selection over parsed replies. XmlSelection binds a one-letter prefix to the
 * namespace of the element it is built on, so prefixed queries match whether the reply uses a
 * default namespace, a prefixed one or none. A query through XmlNavigator::Select whose prefix has
 * no binding must fail with a Format failure rather than select nothing. Bad queries, quoting of
 * string literals and document order are checked too. The last test shares one document across
 * threads and checks that each thread's parse errors stay its own.
 */
#include "platform/foundation/Failure.h"
#include "platform/xml/XPathLiteral.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNamespaceResolver.h"
#include "platform/xml/XmlSelection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <string>
#include <vector>

using platform::Failure;
using platform::FailureKind;
using platform::XmlDocument;
using platform::XmlNamespaceResolver;
using platform::XmlNavigator;
using platform::XmlNodeKind;
using platform::XmlSelection;
using platform::XPathStringLiteral;

namespace {

// One index reply under the given root; `xmlns` is the namespace declaration, if any.
std::string IndexReply(const std::string& root, const std::string& xmlns)
{
    // `xmlns` is spliced right after the root name, so it must start with a space. For example,
    // root "reply" and xmlns " xmlns=\"urn:x\"" give "<reply xmlns=\"urn:x\" status=...". An empty
    // `xmlns` leaves the elements in no namespace. The closing tag repeats `root`.
    return "<" + root + xmlns + R"( status="ok" version="1.2.0">
  <indexes lastModified="1702400000000">
    <index name="A">
      <artist id="a1" name="Alpha Quartet"/>
      <artist id="a2" name="Ayler"/>
    </index>
    <index name="B"><artist id="b1" name="Brass"/></index>
  </indexes>
  <playlists><playlist id="p1" name="Evening"/><playlist id="p2" name="Morning"/></playlists>
</)" + root
        + ">";
}

// One reply text paired with the URI that XmlSelection is expected to bind for it.
struct ReplyCase {
    const char* name;
    std::string text;
    std::string uri; // the namespace the selection binds
};

// The three namespace shapes: a default namespace, a different default namespace under another
// root name, and none. With no namespace the binding is expected to be
// XmlSelection::UnqualifiedNamespaceUri rather than an empty string.
std::vector<ReplyCase> Replies()
{
    return {
        { "fixture namespace", IndexReply("server-response", " xmlns=\"urn:calyxo:test-server\""),
            "urn:calyxo:test-server" },
        { "other server's namespace", IndexReply("reply", " xmlns=\"http://example.org/rest\""),
            "http://example.org/rest" },
        { "no namespace", IndexReply("server-response", ""),
            std::string(XmlSelection::UnqualifiedNamespaceUri) },
    };
}

// Flattens selected nodes to their values in selection order, so one EXPECT_EQ compares both
// content and order.
std::vector<std::string> Values(const std::vector<XmlNavigator>& nodes)
{
    std::vector<std::string> values;
    for (const auto& node : nodes)
        values.push_back(node.Value());
    return values;
}

// Flattens selected nodes to their "id" attributes.
std::vector<std::string> Ids(const std::vector<XmlNavigator>& nodes)
{
    std::vector<std::string> ids;
    for (const auto& node : nodes)
        ids.push_back(node.Attribute("id").value_or("?"));
    return ids;
}

// Runs `action`, which must throw a Format Failure whose text contains `mentions`. Stderr is
// captured around it so that any console output also fails the test.
void ExpectFormatFailure(const std::function<void()>& action, const std::string& mentions)
{
    testing::internal::CaptureStderr();
    try {
        action();
        // Reached only when `action` returns normally.
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Kind(), FailureKind::Format);
        EXPECT_NE(std::string(failure.what()).find(mentions), std::string::npos) << failure.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace

TEST(XmlSelection, PrefixedQueriesMatchWhateverNamespaceTheReplyUses)
{
    for (const ReplyCase& reply : Replies()) {
        SCOPED_TRACE(reply.name);
        // The prefix 's' is bound to the namespace of the reply's root, whatever that namespace
        // is.
        XmlSelection selection(XmlDocument::Parse(reply.text).Root(), 's');
        EXPECT_EQ(selection.Resolver().Lookup('s'), reply.uri);

        // An unprefixed "*" step and an unprefixed attribute need no binding, so this query works
        // for every case.
        EXPECT_EQ(Values(selection.Select("/*/@status")), std::vector<std::string> { "ok" });
        EXPECT_EQ(Values(selection.Select("/*/s:indexes/@lastModified")),
            std::vector<std::string> { "1702400000000" });
        EXPECT_EQ(Values(selection.Select("/*/s:indexes/s:index/@name")),
            (std::vector<std::string> { "A", "B" }));
        EXPECT_EQ(Ids(selection.Select("/*/s:indexes/s:index[@name='A']/s:artist")),
            (std::vector<std::string> { "a1", "a2" }));
        // With 's' bound, a query for an absent element gives an empty result, not a failure.
        EXPECT_TRUE(selection.Select("/*/s:error/@message").empty());
        // Attributes keep their own (absent) namespace.
        EXPECT_EQ(selection.Select("/*/s:indexes/s:index/@name")[0].NamespaceUri(), "");
    }
}

TEST(XmlSelection, PrefixedRootBindsItsOwnUri)
{
    // The root uses the prefix x, yet the selection binds its own prefix 's' to the same URI.
    // Prefixes in the query need not match those in the text.
    XmlSelection selection(XmlDocument::Parse(R"(<x:reply xmlns:x="urn:other" status="ok">
        <x:indexes><x:index name="A"><x:artist id="a1"/><x:artist id="a2"/></x:index>
        <x:index name="B"><x:artist id="b1"/></x:index></x:indexes></x:reply>)"),
        's');
    EXPECT_EQ(selection.Resolver().Lookup('s'), "urn:other");
    EXPECT_EQ(Ids(selection.Select("/*/s:indexes/s:index/s:artist")),
        (std::vector<std::string> { "a1", "a2", "b1" }));
}

TEST(XmlSelection, SelectsUnderAnElementOfALargerDocument)
{
    XmlDocument doc = XmlDocument::Parse(
        R"(<outer xmlns="urn:outer"><inner><item id="1"/></inner><item id="2"/></outer>)");
    // The first child element, `inner`, which has no namespace declaration of its own.
    XmlNavigator inner = doc.Root().Children().at(0);
    XmlSelection selection(inner, 'q');
    // The binding is the namespace that `inner` inherits from the default declaration on `outer`.
    EXPECT_EQ(selection.Resolver().Lookup('q'), "urn:outer");
    EXPECT_EQ(selection.Root().LocalName(), "inner");
    EXPECT_EQ(Ids(selection.Select("/*/q:item")), std::vector<std::string> { "1" });
    // Even "//" stays within `inner`; item 2, a sibling of `inner` under `outer`, is not reached.
    EXPECT_EQ(Ids(selection.Select("//q:item")), std::vector<std::string> { "1" });
}

TEST(XmlSelection, LocalNameQueriesNeedNoResolver)
{
    for (const ReplyCase& reply : Replies()) {
        SCOPED_TRACE(reply.name);
        XmlDocument doc = XmlDocument::Parse(reply.text);
        // local-name() predicates match by local name in any namespace, so a plain navigator needs
        // no resolver here.
        auto playlists
            = doc.Root().Select("/*/*[local-name()='playlists']/*[local-name()='playlist']");
        EXPECT_EQ(Ids(playlists), (std::vector<std::string> { "p1", "p2" }));
        EXPECT_EQ(Values(doc.Root().Select("/*/@status")), std::vector<std::string> { "ok" });
        EXPECT_TRUE(doc.Root().Select("/*/*[local-name()='error']/@message").empty());
        // The same queries on the selection document, which may carry a namespace of its own.
        XmlSelection selection(doc.Root(), 's');
        EXPECT_EQ(
            Ids(selection.Select("/*/*[local-name()='playlists']/*[local-name()='playlist']")),
            (std::vector<std::string> { "p1", "p2" }));
    }
}

TEST(XmlSelection, ErrorReplyYieldsItsMessage)
{
    // The reply has no namespace. 's' is bound to the unqualified URI, and s:error still matches
    // the unqualified error element.
    XmlSelection selection(XmlDocument::Parse(R"(<server-response status="failed">
        <error code="40" message="Wrong username or password"/></server-response>)"),
        's');
    EXPECT_EQ(Values(selection.Select("/*/s:error/@message")),
        std::vector<std::string> { "Wrong username or password" });
}

TEST(XPath, PrefixWithoutBindingFailsInsteadOfSelectingNothing)
{
    // A plain navigator has no binding for 's'.
    XmlDocument doc = XmlDocument::Parse(Replies()[0].text);
    // This resolver binds 't' only, so passing it must still leave 's' unbound.
    XmlNamespaceResolver other;
    other.Bind('t', "urn:calyxo:test-server");
    // The prefix appears in a path step, a predicate, a predicate whose `false() and` would never
    // evaluate it, an attribute, an explicit axis and a prefixed wildcard. Each one must fail.
    for (const char* query : { "/*/s:indexes", "/*/nothing[s:indexes]", "/*[false() and s:x]",
             "/*/@s:status", "child::s:indexes", "/*/s:*" }) {
        SCOPED_TRACE(query);
        ExpectFormatFailure([&] { doc.Root().Select(query); }, "prefix");
        ExpectFormatFailure([&] { doc.Root().Select(query, &other); }, "prefix");
    }
    // Axis names and string literals holding a colon are no prefixes.
    EXPECT_EQ(doc.Root().Select("child::*[local-name()='indexes']").size(), 1u);
    // A colon inside a string literal is not a prefix either. The result is empty because no
    // status equals 's:ok'.
    EXPECT_TRUE(doc.Root().Select("/*[@status='s:ok']").empty());
}

TEST(XPath, BadQueriesFail)
{
    XmlDocument doc = XmlDocument::Parse("<r a='1'><b/></r>");
    // An unclosed predicate is a syntax error whose text mentions XPath.
    ExpectFormatFailure([&] { doc.Root().Select("/*["); }, "XPath");
    // count() yields a number, not a node set, so Select refuses it.
    ExpectFormatFailure([&] { doc.Root().Select("count(/*)"); }, "nodes");
    ExpectFormatFailure([&] { doc.Root().Select("/*/unknown-function()"); }, "XPath");
    // The namespace axis is refused outright.
    ExpectFormatFailure([&] { doc.Root().Select("/*/namespace::*"); }, "namespace");
}

TEST(XPath, NodesComeInDocumentOrder)
{
    // Replies()[0] is the reply with the default namespace.
    XmlSelection selection(XmlDocument::Parse(Replies()[0].text), 's');
    // A union written in reverse order still yields document order, attributes included.
    auto nodes = selection.Select("//s:artist/@id | //s:index/@name | /*/s:indexes");
    std::vector<std::string> seen;
    for (const auto& node : nodes)
        seen.push_back(node.Kind() == XmlNodeKind::Element ? "<" + node.LocalName() + ">"
                                                           : node.LocalName() + "=" + node.Value());
    // The indexes element comes first. Each index's name attribute comes before the ids of its
    // artists, because an element's attributes precede its children in document order.
    EXPECT_EQ(seen,
        (std::vector<std::string> { "<indexes>", "name=A", "id=a1", "id=a2", "name=B", "id=b1" }));
}

TEST(XPath, ContextNodeIsTheNavigator)
{
    XmlDocument doc = XmlDocument::Parse("<r><a><c id='1'/></a><b><c id='2'/></b></r>");
    // The second child of r, the element b.
    XmlNavigator b = doc.Root().Children().at(1);
    // A relative path starts at the navigator, so only the c under b is found.
    EXPECT_EQ(Ids(b.Select("c")), std::vector<std::string> { "2" });
    // A path starting with "//" begins at the document root, so both c elements are found.
    EXPECT_EQ(Ids(b.Select("//c")), (std::vector<std::string> { "1", "2" }));
    // The document navigator is the document node, so the relative path "r/a/c" starts with the
    // root element r.
    EXPECT_EQ(Ids(doc.Navigator().Select("r/a/c")), std::vector<std::string> { "1" });
}

// Each title is quoted by XPathStringLiteral and spliced into a predicate. It must match its own
// index and nothing else, including titles that contain quotes, brackets or text that looks like
// XPath.
TEST(XPathLiteral, QuotesAnyTitleSoItMatchesExactly)
{
    struct Case {
        const char* name;
        std::string title;
        const char* xml; // the title as an attribute value
    };
    // The `xml` column spells the quotes as entity references because the attribute is written
    // between double quotes.
    const std::vector<Case> cases = {
        { "plain", "Alpha", "Alpha" },
        { "apostrophe", "Rock 'n' Roll", "Rock 'n' Roll" },
        { "quotation mark", "The \"Best\"", "The &quot;Best&quot;" },
        { "both", "It's \"Live\"", "It&apos;s &quot;Live&quot;" },
        { "starts and ends with both", "'\"x\"'", "&apos;&quot;x&quot;&apos;" },
        { "bracket", "A] | //*[1", "A] | //*[1" },
        { "concat", "concat('a', 'b')", "concat(&apos;a&apos;, &apos;b&apos;)" },
        { "empty", "", "" },
    };
    // The default namespace 'urn:x' becomes the binding for 's' below.
    std::string xml = "<r xmlns='urn:x'><indexes>";
    // Case i's index holds an artist with id i, so the one expected match is std::to_string(i).
    for (size_t i = 0; i < cases.size(); ++i)
        xml += "<index name=\"" + std::string(cases[i].xml) + "\"><artist id=\"" + std::to_string(i)
            + "\"/></index>";
    // Near misses that a wrong quoting would match.
    xml += "<index name=\"ab\"><artist id='decoy'/></index>"
           "<index name=\"It's Live\"><artist id='decoy'/></index>"
           "<index name=\"Rock n Roll\"><artist id='decoy'/></index></indexes></r>";
    XmlSelection selection(XmlDocument::Parse(xml), 's');

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string literal = XPathStringLiteral(cases[i].title);
        auto artists = selection.Select("/*/s:indexes/s:index[@name=" + literal + "]/s:artist");
        EXPECT_EQ(Ids(artists), std::vector<std::string> { std::to_string(i) }) << literal;
    }
    // A title with both quote kinds becomes a concat of pieces, each quoted with the kind it
    // lacks. For "a'b\"c": 'a', then the apostrophe in double quotes, then 'b"c' in single quotes.
    EXPECT_EQ(XPathStringLiteral("a'b\"c"), "concat('a', \"'\", 'b\"c')");
}

// Binding a prefix again replaces its URI instead of adding a second entry. The prefixes '1', ':',
// '\0' and '-' and an empty URI are all refused with a Failure.
TEST(XmlNamespaceResolver, BindsOneLetterPrefixesToNonEmptyUris)
{
    XmlNamespaceResolver resolver;
    resolver.Bind('s', "urn:a");
    resolver.Bind('s', "urn:b");
    EXPECT_EQ(resolver.Lookup('s'), "urn:b");
    EXPECT_EQ(resolver.Bindings().size(), 1u);
    EXPECT_EQ(resolver.Lookup('t'), std::nullopt);
    for (char prefix : { '1', ':', '\0', '-' })
        EXPECT_THROW(resolver.Bind(prefix, "urn:a"), Failure);
    EXPECT_THROW(resolver.Bind('u', ""), Failure);
}

TEST(XPath, ThreadsShareADocumentAndKeepTheirOwnErrors)
{
    XmlDocument doc = XmlDocument::Parse(Replies()[0].text);
    // All three artists sit under the first child of the root, so "//s:artist" from that child
    // gives this list.
    const auto expected = (std::vector<std::string> { "a1", "a2", "b1" });
    // Mismatches are counted across threads and checked only after every thread has joined, since
    // gtest assertions are not used inside the threads.
    std::atomic<int> wrong { 0 };
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    // Six threads of 100 rounds each work on the same document `doc`.
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            // Each thread's malformed text names its own elements, so a failure text taken
            // from another thread's error shows.
            std::string open = "open" + std::to_string(t), close = "close" + std::to_string(t);
            for (int i = 0; i < 100; ++i) {
                // Each round builds its own selection on the shared document's indexes element.
                XmlSelection selection(doc.Root().Children().at(0), 's');
                if (Ids(selection.Select("//s:artist")) != expected)
                    ++wrong;
                // The shared element's OuterXml, parsed again, must still have indexes as its
                // root.
                if (XmlDocument::Parse(doc.Root().Children().at(0).OuterXml()).Root().LocalName()
                    != "indexes")
                    ++wrong;
                try {
                    // The opening and closing tags differ, so this parse must throw. Getting this
                    // far without an exception counts as wrong.
                    XmlDocument::Parse("<" + open + "></" + close + ">");
                    ++wrong;
                } catch (const Failure& failure) {
                    std::string text = failure.what();
                    // The failure text must name both of this thread's own tags. A message
                    // carrying another thread's tags fails this check.
                    if (text.find(open) == std::string::npos
                        || text.find(close) == std::string::npos)
                        ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(wrong.load(), 0);
}
