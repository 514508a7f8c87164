#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace platform {

class XmlDocument;
class XmlNamespaceResolver;

namespace detail {
    struct XmlTree;
}

enum class XmlNodeKind {
    Document,
    Element,
    Attribute,
    Text, // text and character-data sections
    Other, // comments and processing instructions
};

// A position in a parsed document: the document itself, an element, an attribute or a text.
// Navigators are cheap to copy and keep their document alive. Documents never change after
// parsing, so navigators, and queries on them, are safe from any thread at once.
class XmlNavigator {
public:
    XmlNodeKind Kind() const;
    bool IsElement() const { return Kind() == XmlNodeKind::Element; }

    // The root element of this navigator's document.
    XmlNavigator Root() const;
    // The document this navigator belongs to.
    XmlDocument Document() const;

    // Local name and namespace URI of an element or attribute; empty for other kinds, and the
    // URI is empty for a name in no namespace.
    std::string LocalName() const;
    std::string NamespaceUri() const;

    // The value of this element's attribute of that name in no namespace, or nothing when it
    // has none (or this is no element). An attribute present with an empty value is the empty
    // text, not nothing.
    std::optional<std::string> Attribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const;

    // An attribute's value; the concatenated text of an element or document; a text's text.
    std::string Value() const;

    // The child elements of a document or element, in document order.
    std::vector<XmlNavigator> Children() const;

    // This element as UTF-8 XML text without a declaration. It declares every namespace in
    // scope that it or its descendants use, so parsing it again keeps every name's namespace.
    // For the document, the root element's outer XML; other kinds fail with InvalidOperation.
    std::string OuterXml() const;

    // Evaluates an XPath 1.0 query with this node as context node. The query's prefixes are
    // resolved by `resolver` only; a prefix it does not bind (or any prefix, without one) fails
    // with Format, as does a query that does not parse or does not yield a node set. The nodes
    // come in document order.
    std::vector<XmlNavigator> Select(
        std::string_view query, const XmlNamespaceResolver* resolver = nullptr) const;

    friend bool operator==(const XmlNavigator& a, const XmlNavigator& b)
    {
        return a.node == b.node;
    }

private:
    friend class XmlDocument;
    friend class XmlSelection;
    XmlNavigator(std::shared_ptr<const detail::XmlTree> tree, _xmlNode* node)
        : tree(std::move(tree))
        , node(node)
    {
    }

    std::shared_ptr<const detail::XmlTree> tree;
    _xmlNode* node; // owned by tree's document, never null
};

} // namespace platform
