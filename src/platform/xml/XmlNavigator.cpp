/*
 * Answers questions about one node of a shared libxml2 tree. Every navigator holds the tree's
 * shared pointer next to a raw node of it, so navigators made by Root, the child walk or Select
 * keep the document alive for as long as they exist. Simple reads take libxml2's node fields
 * directly. OuterXml and Select first call InitializeXml and install an XmlErrorCapture, so
 * library messages become failure texts. Select checks the query's prefixes on its own before
 * libxml2 evaluates it, and it returns nodes in document order.
 */
#include "platform/xml/XmlNavigator.h"

#include "platform/foundation/Failure.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlLibrary.h"
#include "platform/xml/XmlNamespaceResolver.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

namespace platform {

namespace {

    // Any byte of 0x80 or above counts, so a non-ASCII UTF-8 name passes without being decoded;
    // the scan only needs to find where a name ends.
    bool IsNameStart(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'
            || static_cast<unsigned char>(c) >= 0x80;
    }

    bool IsNameChar(char c)
    {
        return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // libxml2 resolves a prefix only when it evaluates the step that holds it, so a prefix
    // inside a step that is never reached would give an empty result instead of a failure.
    // Every name "prefix:local" outside string literals is checked before evaluation.
    void RequireBoundPrefixes(std::string_view query, const XmlNamespaceResolver* resolver)
    {
        size_t i = 0;
        while (i < query.size()) {
            char c = query[i];
            // A quoted literal is skipped whole, so text such as 'a:b' inside quotes is never
            // taken as a prefix.
            if (c == '\'' || c == '"') {
                size_t end = query.find(c, i + 1);
                if (end == std::string_view::npos)
                    return; // the library reports the open literal
                i = end + 1;
                continue;
            }
            if (!IsNameStart(c)) {
                ++i;
                continue;
            }
            size_t start = i;
            while (i < query.size() && IsNameChar(query[i]))
                ++i;
            // In "child::a:b", "child" is followed by "::" and is skipped past both colons; "a" is
            // then followed by a single ':' and is checked as a prefix.
            bool axis = i + 1 < query.size() && query[i] == ':' && query[i + 1] == ':';
            if (i < query.size() && query[i] == ':' && !axis) {
                std::string_view prefix = query.substr(start, i - start);
                // The resolver binds only single letters, so a longer prefix can never be bound.
                bool bound = resolver && prefix.size() == 1 && resolver->Lookup(prefix[0]);
                if (!bound)
                    throw Failure(FailureKind::Format,
                        "XPath query failed: undefined namespace prefix " + std::string(prefix));
                // The colon is stepped over, and the local part is scanned as a fresh name on the
                // next pass.
                ++i;
            } else if (axis) {
                i += 2;
            }
        }
    }

    std::string AttributeValue(xmlNodePtr attribute)
    {
        // In the usual case of one text child, the value is read in place; any other layout of
        // children is joined by xmlNodeGetContent into a new buffer.
        xmlNodePtr text = attribute->children;
        if (!text)
            return {};
        if (text->type == XML_TEXT_NODE && !text->next)
            return std::string(detail::View(text->content));
        return detail::TakeXmlString(xmlNodeGetContent(attribute));
    }

    // These deleters let unique_ptr free the context, the result and the copied document on every
    // return and throw path.
    struct XPathContextFree {
        void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
    };
    struct XPathObjectFree {
        void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
    };
    struct DocFree {
        void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
    };

} // namespace

XmlNodeKind XmlNavigator::Kind() const
{
    // An HTML document also counts as Document, and a CDATA section counts as Text.
    switch (node->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return XmlNodeKind::Document;
    case XML_ELEMENT_NODE:
        return XmlNodeKind::Element;
    case XML_ATTRIBUTE_NODE:
        return XmlNodeKind::Attribute;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        return XmlNodeKind::Text;
    default:
        return XmlNodeKind::Other;
    }
}

XmlNavigator XmlNavigator::Root() const
{
    return XmlNavigator(tree, xmlDocGetRootElement(tree->doc));
}

XmlDocument XmlNavigator::Document() const { return XmlDocument(tree); }

std::string XmlNavigator::LocalName() const
{
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE)
        return {};
    return std::string(detail::View(node->name));
}

std::string XmlNavigator::NamespaceUri() const
{
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE)
        return {};
    return node->ns ? std::string(detail::View(node->ns->href)) : std::string();
}

std::optional<std::string> XmlNavigator::Attribute(std::string_view name) const
{
    if (node->type != XML_ELEMENT_NODE)
        return std::nullopt;
    // The name is copied because libxml2 needs a null-terminated string, which a string_view need
    // not be.
    std::string key(name);
    // A null namespace restricts the search to an attribute in no namespace. The type check then
    // lets only a true attribute node count as present.
    xmlAttrPtr attribute = xmlHasNsProp(node, detail::XmlText(key.c_str()), nullptr);
    if (!attribute || attribute->type != XML_ATTRIBUTE_NODE)
        return std::nullopt;
    return AttributeValue(reinterpret_cast<xmlNodePtr>(attribute));
}

bool XmlNavigator::HasAttribute(std::string_view name) const { return Attribute(name).has_value(); }

std::string XmlNavigator::Value() const
{
    // Any other kind, such as a text, a comment or a processing instruction, has its text in its
    // own content field.
    switch (node->type) {
    case XML_ATTRIBUTE_NODE:
        return AttributeValue(node);
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return detail::TakeXmlString(xmlNodeGetContent(node));
    default:
        return std::string(detail::View(node->content));
    }
}

std::string_view XmlNavigator::LocalNameView() const
{
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE)
        return {};
    return detail::View(node->name);
}

std::string_view XmlNavigator::ValueView(std::string& scratch) const
{
    // An element or attribute with a single text or CDATA child yields a view into the tree. For
    // example, <a>x</a> gives a view of "x" and needs no copy, while <a>x<b/>y</a> has its text
    // "xy" built in scratch.
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) {
        xmlNodePtr text = node->children;
        if (!text)
            return {};
        if ((text->type == XML_TEXT_NODE || text->type == XML_CDATA_SECTION_NODE) && !text->next)
            return detail::View(text->content);
    }
    scratch = Value();
    return scratch;
}

std::vector<XmlNavigator> XmlNavigator::Children() const
{
    std::vector<XmlNavigator> children;
    // Each navigator from the walk is copied, so every copy takes its own share of the tree.
    for (const XmlNavigator& child : ChildElements())
        children.push_back(child);
    return children;
}

namespace {

    xmlNodePtr ElementFrom(xmlNodePtr node)
    {
        // Texts, comments and other non-element siblings are skipped. A null result marks the end
        // of the walk.
        while (node && node->type != XML_ELEMENT_NODE)
            node = node->next;
        return node;
    }

} // namespace

XmlChildElements XmlNavigator::ChildElements() const
{
    // An attribute or a text has no child elements to walk, so its walk starts at null and is
    // empty at once.
    bool hasChildren = node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE
        || node->type == XML_HTML_DOCUMENT_NODE;
    return XmlChildElements(
        XmlNavigator(tree, hasChildren ? ElementFrom(node->children) : nullptr));
}

XmlChildIterator::XmlChildIterator(XmlNavigator first)
    : current(std::move(first))
{
}

XmlChildIterator& XmlChildIterator::operator++()
{
    // The walk moves on from the next sibling, so the current element is not returned again. After
    // the last element the node becomes null, and the iterator then equals the sentinel.
    current->node = ElementFrom(current->node->next);
    return *this;
}

std::string XmlNavigator::OuterXml() const
{
    InitializeXml();
    // The capture is installed before any writing, so library messages raised while writing go to
    // it instead of the console.
    detail::XmlErrorCapture errors;
    switch (Kind()) {
    case XmlNodeKind::Document:
        return Root().OuterXml();
    case XmlNodeKind::Element:
        break;
    default:
        throw Failure(FailureKind::InvalidOperation, "only an element has an outer XML text");
    }
    // An element whose parent is no element has no element ancestor whose declarations it could be
    // using, so it is written as it stands.
    if (!node->parent || node->parent->type != XML_ELEMENT_NODE)
        return detail::DumpElement(node);
    // Namespaces declared above the element must be declared on it to survive on their own.
    std::unique_ptr<xmlDoc, DocFree> copy(detail::CopyToNewDocument(node));
    return detail::DumpElement(xmlDocGetRootElement(copy.get()));
}

std::vector<XmlNavigator> XmlNavigator::Select(
    std::string_view query, const XmlNamespaceResolver* resolver) const
{
    InitializeXml();
    // This check runs before any libxml2 work, so an unbound prefix fails even when it sits in a
    // branch that evaluation would never reach.
    RequireBoundPrefixes(query, resolver);
    detail::XmlErrorCapture errors;
    std::unique_ptr<xmlXPathContext, XPathContextFree> context(xmlXPathNewContext(tree->doc));
    if (!context)
        throw Failure(FailureKind::General, errors.Describe("cannot evaluate XPath query"));
    // Relative steps in the query start from this navigator's node, not from the document.
    context->node = node;
    // XPath errors go to the capture's structured handler, since the context uses its own handler
    // in place of the thread's.
    context->error = &detail::XmlErrorCapture::Record;
    context->userData = &errors;
    if (resolver) {
        for (const auto& [prefix, uri] : resolver->Bindings()) {
            // A one-letter prefix is registered as a null-terminated two-byte string.
            const char name[2] = { prefix, '\0' };
            xmlXPathRegisterNs(context.get(), detail::XmlText(name), detail::XmlText(uri.c_str()));
        }
    }

    std::string text(query);
    std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
        xmlXPathEval(detail::XmlText(text.c_str()), context.get()));
    // A null result means the query did not parse or could not be evaluated; the failure text
    // carries the first captured error.
    if (!result)
        throw Failure(FailureKind::Format, errors.Describe("XPath query failed"));
    // A query such as "count(x)" yields a number, not nodes, and is refused here.
    if (result->type != XPATH_NODESET)
        throw Failure(FailureKind::Format, "XPath query does not select nodes");

    std::vector<XmlNavigator> nodes;
    xmlNodeSetPtr set = result->nodesetval;
    if (!set || set->nodeNr == 0)
        return nodes;
    // The node set is sorted so the navigators come out in document order.
    xmlXPathNodeSetSort(set);
    nodes.reserve(static_cast<size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) {
        xmlNodePtr found = set->nodeTab[i];
        // Namespace nodes are copies owned by the result, which dies here.
        if (found->type == XML_NAMESPACE_DECL)
            throw Failure(FailureKind::Format, "XPath query selects namespace nodes");
        nodes.push_back(XmlNavigator(tree, found));
    }
    return nodes;
}

} // namespace platform
