#pragma once

#include "platform/xml/XmlNavigator.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A parsed XML document. Parsing is safe for untrusted input: nothing is fetched from the
// network or disk, a document with a document type declaration is refused before its
// declarations are read (so no entity is ever defined or expanded), documents above
// MaxDocumentBytes and nesting deeper than the library's default limit are refused, and a
// malformed document is a Format failure whose text is the first error found.
//
// A value type sharing one immutable tree: copies are cheap, and any thread may read it.
class XmlDocument {
public:
    // Our own bound, far above the largest reply a library of many thousand artists gives.
    static constexpr std::size_t MaxDocumentBytes = 64 * 1024 * 1024;

    // Parses text or bytes in the encoding the document declares (UTF-8 when it declares none).
    // Fails with Format.
    static XmlDocument Parse(std::string_view bytes);

    // Reads and parses a file. Fails with Io when it cannot be read, Format as Parse.
    static XmlDocument ParseFile(const std::filesystem::path& path);
    // A file's bytes, for parsing. Fails with Io when it cannot be read, Format when it is above
    // MaxDocumentBytes.
    static std::string ReadFileBytes(const std::filesystem::path& path);

    // A new document whose root is a copy of `element` with every namespace it uses, as parsing
    // its outer XML would give. Fails with InvalidOperation for a navigator that is no element.
    static XmlDocument Load(const XmlNavigator& element);

    // A navigator over the document itself.
    XmlNavigator Navigator() const;
    // A navigator over the root element.
    XmlNavigator Root() const;

    // The root element's outer XML (see XmlNavigator::OuterXml).
    std::string OuterXml() const { return Root().OuterXml(); }

private:
    friend class XmlNavigator;
    friend class XmlSelection;
    explicit XmlDocument(std::shared_ptr<const detail::XmlTree> tree)
        : tree(std::move(tree))
    {
    }

    std::shared_ptr<const detail::XmlTree> tree;
};

} // namespace platform
