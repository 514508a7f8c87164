/*
 * Keeps the bindings in a small vector in the order they were first bound and searches it
 * linearly. Bind checks its arguments before looking, and replaces the URI of a prefix already
 * present rather than adding a second entry, so Lookup and Bindings see at most one entry per
 * prefix.
 */
#include "platform/xml/XmlNamespaceResolver.h"

#include "platform/foundation/Failure.h"

namespace platform {

void XmlNamespaceResolver::Bind(char prefix, std::string uri)
{
    bool letter = (prefix >= 'a' && prefix <= 'z') || (prefix >= 'A' && prefix <= 'Z');
    if (!letter)
        throw Failure(FailureKind::ArgumentOutOfRange, "a query prefix is one ASCII letter");
    if (uri.empty())
        throw Failure(FailureKind::ArgumentOutOfRange, "a query prefix needs a namespace URI");
    for (auto& binding : bindings) {
        if (binding.first == prefix) {
            // The entry keeps its place in the vector; only its URI changes.
            binding.second = std::move(uri);
            return;
        }
    }
    bindings.emplace_back(prefix, std::move(uri));
}

std::optional<std::string_view> XmlNamespaceResolver::Lookup(char prefix) const
{
    for (const auto& binding : bindings) {
        if (binding.first == prefix)
            return binding.second;
    }
    return std::nullopt;
}

} // namespace platform
