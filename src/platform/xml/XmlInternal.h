#pragma once

// Shared by the files of this folder only.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// Owns one libxml2 document. Never changed after it is shared.
struct XmlTree {
    explicit XmlTree(xmlDocPtr doc)
        : doc(doc)
    {
    }
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;
    ~XmlTree() { xmlFreeDoc(doc); }

    xmlDocPtr doc;
};

// Numbers the elements for fast document-order sorting and hands the tree out; nothing may
// change it afterwards.
std::shared_ptr<const XmlTree> ShareTree(xmlDocPtr doc);

// A new document whose root is a deep copy of `element`, declaring every namespace the copy
// takes from outside the element. Fails with General when the library runs out of memory.
xmlDocPtr CopyToNewDocument(xmlNodePtr element);

// While alive, routes every libxml2 error and warning of the calling thread here instead of
// the console, and keeps the first one for a failure text. libxml2 keeps these handlers per
// thread, so captures on different threads do not meet; they nest on one thread.
class XmlErrorCapture {
public:
    XmlErrorCapture();
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;
    ~XmlErrorCapture();

    // For libxml2 contexts that take a structured handler of their own (XPath).
    static void Record(void* capture, xmlErrorPtr error);

    // "<what>: <first error>", or `what` alone when the library reported nothing.
    std::string Describe(std::string_view what) const;

private:
    static void RecordGeneric(void* capture, const char* format, ...);

    xmlStructuredErrorFunc previousStructured;
    void* previousStructuredContext;
    xmlGenericErrorFunc previousGeneric;
    void* previousGenericContext;
    std::optional<std::string> first;
};

inline std::string_view View(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

inline const xmlChar* XmlText(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// What the handlers given to ParseEvents receive as their context. A handler that stops the
// parser (xmlStopParser) sets `stopped` and keeps its own reason.
struct XmlEventContext {
    xmlParserCtxtPtr parser = nullptr; // while the parse runs
    bool doctype = false;
    bool stopped = false;
};

// Parses with the settings and refusals of XmlDocument::Parse but builds no tree: the parser
// calls `handlers` (element starts and ends, texts; SAX2) with `context`. Fails as Parse does,
// unless a handler stopped the parser.
void ParseEvents(std::string_view bytes, const xmlSAXHandler& handlers, XmlEventContext& context);

// Puts the document's next bytes into buffer, at most capacity of them; 0 at its end.
using XmlPieces = std::function<std::size_t(char* buffer, std::size_t capacity)>;
// The same, for a document given piece by piece; what the pieces throw ends the parse.
void ParseEvents(const XmlPieces& pieces, const xmlSAXHandler& handlers, XmlEventContext& context);

// A file read piece by piece (Read fits XmlPieces), failing with Io and Format as
// XmlDocument::ReadFileBytes does.
class XmlFile {
public:
    explicit XmlFile(const std::filesystem::path& path);
    ~XmlFile();
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    std::size_t Read(char* buffer, std::size_t capacity);

private:
    std::string name;
    int fd = -1;
};

// A libxml2 buffer, freed with xmlFree, as text.
std::string TakeXmlString(xmlChar* text);

// The UTF-8 XML form of one element, without a declaration.
std::string DumpElement(xmlNodePtr element);

} // namespace platform::detail
