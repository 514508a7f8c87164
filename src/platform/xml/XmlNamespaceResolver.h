#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Binds one-character query prefixes to namespace URIs for XPath evaluation. Binding a prefix
// again replaces its URI. A value type: copy it freely; not guarded, so a resolver that one
// thread changes must not be read by another at the same time.
class XmlNamespaceResolver {
public:
    // Fails with ArgumentOutOfRange when the prefix is no ASCII letter or the URI is empty (a
    // prefix cannot stand for "no namespace" in XPath 1.0).
    void Bind(char prefix, std::string uri);

    std::optional<std::string_view> Lookup(char prefix) const;

    const std::vector<std::pair<char, std::string>>& Bindings() const { return bindings; }

private:
    std::vector<std::pair<char, std::string>> bindings;
};

} // namespace platform
