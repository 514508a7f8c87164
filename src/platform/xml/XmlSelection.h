#pragma once

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNamespaceResolver.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A reply prepared for queries whose prefix stands for the reply's own namespace, whatever
// URI the server uses. The selection works on its own document holding the reply element with
// every namespace it uses, and binds the prefix to that root's namespace URI.
//
// Some servers send no namespace at all. Then the selection document puts every element that
// has no namespace into UnqualifiedNamespaceUri and binds the prefix to that, so the same
// prefixed queries still match; queries are never rewritten. Queries by local-name() and
// attribute steps behave the same either way.
//
// Immutable after construction; safe from any thread.
class XmlSelection {
public:
    static constexpr std::string_view UnqualifiedNamespaceUri = "urn:calyxo:unqualified";

    // Fails with InvalidOperation when `reply` is no element or document, ArgumentOutOfRange
    // for a prefix that is no ASCII letter.
    XmlSelection(const XmlNavigator& reply, char prefix);
    XmlSelection(const XmlDocument& reply, char prefix)
        : XmlSelection(reply.Navigator(), prefix)
    {
    }

    // The reply element inside the selection document.
    const XmlNavigator& Root() const { return root; }
    const XmlNamespaceResolver& Resolver() const { return resolver; }

    // The query evaluated on Root() with Resolver(); fails as XmlNavigator::Select.
    std::vector<XmlNavigator> Select(std::string_view query) const;

private:
    XmlDocument document;
    XmlNavigator root;
    XmlNamespaceResolver resolver;
};

} // namespace platform
