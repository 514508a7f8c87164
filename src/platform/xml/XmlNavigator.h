#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace platform {

class XmlChildElements;
class XmlChildIterator;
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
    // The local name without a copy; valid while a navigator of this document lives.
    std::string_view LocalNameView() const;

    // The value of this element's attribute of that name in no namespace, or nothing when it
    // has none (or this is no element). An attribute present with an empty value is the empty
    // text, not nothing.
    std::optional<std::string> Attribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const;

    // An attribute's value; the concatenated text of an element or document; a text's text.
    std::string Value() const;
    // The same value, without a copy when it is one text of the document (the usual case of an
    // element that holds only text); otherwise it is put together in `scratch`. Valid while a
    // navigator of this document lives and `scratch` is unchanged.
    std::string_view ValueView(std::string& scratch) const;

    // The child elements of a document or element, in document order.
    std::vector<XmlNavigator> Children() const;
    // The same elements, walked in place without building a list.
    XmlChildElements ChildElements() const;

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
    friend class XmlChildElements;
    friend class XmlChildIterator;
    friend class XmlDocument;
    friend class XmlSelection;
    XmlNavigator(std::shared_ptr<const detail::XmlTree> tree, _xmlNode* node)
        : tree(std::move(tree))
        , node(node)
    {
    }

    std::shared_ptr<const detail::XmlTree> tree;
    _xmlNode* node; // owned by tree's document; never null, except past the end of a walk
};

// Walks the child elements of one node; one navigator is moved from child to child, so the walk
// neither allocates nor copies the document's reference per child.
class XmlChildIterator {
public:
    using value_type = XmlNavigator;
    using difference_type = std::ptrdiff_t;

    XmlChildIterator() = default;
    const XmlNavigator& operator*() const { return *current; }
    const XmlNavigator* operator->() const { return &*current; }
    XmlChildIterator& operator++();
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return !current || !current->node; }

private:
    friend class XmlChildElements;
    explicit XmlChildIterator(XmlNavigator first);

    std::optional<XmlNavigator> current;
};

class XmlChildElements {
public:
    XmlChildIterator begin() const { return XmlChildIterator(first); }
    std::default_sentinel_t end() const { return {}; }

private:
    friend class XmlNavigator;
    explicit XmlChildElements(XmlNavigator first)
        : first(std::move(first))
    {
    }

    XmlNavigator first; // its node is the first child element, or null when there is none
};

} // namespace platform
