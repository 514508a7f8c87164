/*
 * Helpers for tests against the fixture server. With builds server options, and Fetch sends one
 * request through the project's HTTP client and parses the capped body into an XML selection.
 * Attribute, Status, ErrorCode and Values then read attributes from that selection, using an empty
 * string wherever something is absent. ReadFile and FolderNames read the library on disk, so the
 * tests can compare it with what the server sends.
 */
#pragma once

// Reading the fixture server's replies through the project's HTTP client and XML layer.

#include "fixtures/TestServer.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/xml/XPathLiteral.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlSelection.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace replies {

// Server options changed from their defaults by change(options).
template <typename Change> fixtures::TestServerOptions With(Change change)
{
    // Options start from their defaults, and the callable edits only the fields a test cares
    // about.
    fixtures::TestServerOptions options;
    change(options);
    return options;
}

inline platform::XmlSelection Fetch(const std::string& address)
{
    // The body is capped at XmlReplyLimitBytes. Any failure, whether from loading or from parsing,
    // propagates to the test unchanged.
    platform::HttpRequest request(address);
    return platform::XmlSelection(
        platform::XmlDocument::Parse(platform::LoadBody(request, platform::XmlReplyLimitBytes)),
        's');
}

inline std::string Attribute(const platform::XmlNavigator& element, std::string_view name)
{
    // A missing attribute becomes "", so a test can compare directly instead of unpacking an
    // optional.
    return element.Attribute(name).value_or("");
}

inline std::string Status(const platform::XmlSelection& reply)
{
    return Attribute(reply.Root(), "status");
}

inline std::string ErrorCode(const platform::XmlSelection& reply)
{
    // Only an error element directly under the root counts. A reply without one gives "", which
    // never equals a real code such as "40".
    auto errors = reply.Select("/*/s:error");
    return errors.empty() ? "" : Attribute(errors.front(), "code");
}

inline std::vector<std::string> Values(
    const std::vector<platform::XmlNavigator>& nodes, std::string_view attribute)
{
    std::vector<std::string> values;
    for (const auto& node : nodes)
        values.push_back(Attribute(node, attribute));
    return values;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps the file's bytes exactly as the server streams them.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The folders of a folder, sorted by name.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    // directory_iterator yields entries in no fixed order, and sorting makes the result
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace replies
