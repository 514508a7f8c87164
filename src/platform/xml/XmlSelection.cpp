/*
 * Builds the document a selection queries. A namespaced root reply is shared as it is; any other
 * reply element is copied into a new document, and when the copy's root has no namespace, every
 * element lacking one is put into a private namespace. The constructor then binds the given prefix
 * to the root's namespace URI, and Select evaluates queries on that root through the bound
 * resolver.
 */
#include "platform/xml/XmlSelection.h"

#include "platform/foundation/Failure.h"
#include "platform/xml/XmlInternal.h"

#include <memory>
#include <string>

namespace platform {

namespace {

    // A prefix of our own for the private namespace: a default namespace could clash with an
    // xmlns="" somewhere in the reply.
    constexpr const char* UnqualifiedPrefix = "calyxo-unqualified";

    // Walks the tree depth first without recursion: into an element's children first, otherwise to
    // the next sibling, climbing through parents until one has a sibling; the walk ends when it
    // climbs back to the root.
    void GiveUnqualifiedNamespace(xmlDocPtr doc)
    {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        std::string uri(XmlSelection::UnqualifiedNamespaceUri);
        xmlNsPtr ns
            = xmlNewNs(root, detail::XmlText(uri.c_str()), detail::XmlText(UnqualifiedPrefix));
        if (!ns)
            throw Failure(FailureKind::General, "cannot prepare a reply without a namespace");
        xmlNodePtr node = root;
        while (node) {
            // Only elements without a namespace are moved; namespaced elements and other node
            // kinds keep theirs.
            if (node->type == XML_ELEMENT_NODE && !node->ns)
                xmlSetNs(node, ns);
            if (node->type == XML_ELEMENT_NODE && node->children) {
                node = node->children;
                continue;
            }
            while (node && node != root && !node->next)
                node = node->parent;
            if (!node || node == root)
                break;
            node = node->next;
        }
    }

} // namespace

XmlSelection::XmlSelection(const XmlNavigator& reply, char prefix)
    : document([&] {
        XmlNavigator element = reply.Kind() == XmlNodeKind::Document ? reply.Root() : reply;
        if (element.Kind() != XmlNodeKind::Element)
            throw Failure(
                FailureKind::InvalidOperation, "only an element or a document can be a reply");
        xmlNodePtr node = element.node;
        // A node whose parent is not an element is the document's root.
        bool isRoot = node->parent && node->parent->type != XML_ELEMENT_NODE;
        // A namespaced root is already what the selection needs; documents never change, so
        // it can be shared.
        if (isRoot && node->ns)
            return element.Document();
        // The unique_ptr frees the copy if giving it a namespace throws.
        std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
            detail::CopyToNewDocument(node), xmlFreeDoc);
        if (!xmlDocGetRootElement(doc.get())->ns)
            GiveUnqualifiedNamespace(doc.get());
        // release hands ownership of the copy to the shared tree.
        return XmlDocument(detail::ShareTree(doc.release()));
    }())
    , root(document.Root())
{
    // For an unqualified reply this is UnqualifiedNamespaceUri.
    std::string uri = root.NamespaceUri();
    resolver.Bind(prefix, uri);
}

std::vector<XmlNavigator> XmlSelection::Select(std::string_view query) const
{
    return root.Select(query, &resolver);
}

} // namespace platform
