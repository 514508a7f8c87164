#include "platform/xml/XmlDocument.h"

#include "platform/foundation/Failure.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlLibrary.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace platform {

namespace {

    struct ParseState {
        bool doctype = false;
    };

    // Replies never carry a document type declaration; stopping at its name means no entity
    // declaration, internal or external, is ever read.
    void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        auto* parser = static_cast<xmlParserCtxtPtr>(context);
        static_cast<ParseState*>(parser->_private)->doctype = true;
        parser->wellFormed = 0;
        xmlStopParser(parser);
    }

    // Network access off, no entity substitution, no DTD loading, nothing printed. Small texts
    // are stored inside their nodes, which is faster and fine because parsed trees never change.
    constexpr int ParseOptions
        = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

    // A document's pieces as the parser pulls them: it asks Read for bytes, which come from
    // the pieces a piece at a time, so neither the parser nor this holds the whole text.
    // Pulled, the library parses in one pass; pushed, it scans ahead in every piece for where
    // each construct ends.
    class PulledPieces {
    public:
        explicit PulledPieces(const detail::XmlPieces& pieces)
            : pieces(pieces)
        {
        }

        // The next piece; fails as the pieces do, and with Format above MaxDocumentBytes.
        void Next()
        {
            left = pieces(piece.get(), PieceBytes);
            at = piece.get();
            total += left;
            if (total > XmlDocument::MaxDocumentBytes)
                throw Failure(FailureKind::Format,
                    "XML document is larger than " + std::to_string(XmlDocument::MaxDocumentBytes)
                        + " bytes");
        }

        bool Empty() const { return left == 0; }
        // What a piece threw, kept for after the parse.
        const std::exception_ptr& Failed() const { return failure; }

        // The library's read callback. A failure must not unwind through the library: it is
        // kept, and the parser told that the input failed.
        static int Read(void* self, char* buffer, int capacity)
        {
            auto& source = *static_cast<PulledPieces*>(self);
            try {
                if (source.left == 0)
                    source.Next();
            } catch (...) {
                source.failure = std::current_exception();
                return -1;
            }
            std::size_t n = std::min(source.left, static_cast<std::size_t>(capacity));
            std::memcpy(buffer, source.at, n);
            source.at += n;
            source.left -= n;
            return static_cast<int>(n);
        }

    private:
        static constexpr std::size_t PieceBytes = 64 * 1024;

        const detail::XmlPieces& pieces;
        std::unique_ptr<char[]> piece = std::make_unique_for_overwrite<char[]>(PieceBytes);
        const char* at = nullptr;
        std::size_t left = 0;
        std::size_t total = 0;
        std::exception_ptr failure;
    };

} // namespace

namespace detail {

    void ParseEvents(
        std::string_view bytes, const xmlSAXHandler& handlers, XmlEventContext& context)
    {
        if (bytes.size() > XmlDocument::MaxDocumentBytes)
            throw Failure(FailureKind::Format,
                "XML document is larger than " + std::to_string(XmlDocument::MaxDocumentBytes)
                    + " bytes");
        ParseEvents(
            [&](char* buffer, std::size_t capacity) {
                std::size_t n = std::min(capacity, bytes.size());
                std::memcpy(buffer, bytes.data(), n);
                bytes.remove_prefix(n);
                return n;
            },
            handlers, context);
    }

    void ParseEvents(
        const XmlPieces& pieces, const xmlSAXHandler& handlers, XmlEventContext& context)
    {
        InitializeXml();
        PulledPieces source(pieces);
        source.Next();
        if (source.Empty())
            throw Failure(FailureKind::Format, "XML document is empty");

        XmlErrorCapture errors;
        xmlParserCtxtPtr parser = xmlCreateIOParserCtxt(
            nullptr, nullptr, &PulledPieces::Read, nullptr, &source, XML_CHAR_ENCODING_NONE);
        if (!parser)
            throw Failure(FailureKind::Format, errors.Describe("XML document cannot be parsed"));
        // The context's own handler block, so freeing the context frees what it allocated.
        *parser->sax = handlers;
        parser->sax->initialized = XML_SAX2_MAGIC;
        parser->sax->internalSubset
            = [](void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
                  auto* events = static_cast<XmlEventContext*>(user);
                  events->doctype = true;
                  events->parser->wellFormed = 0;
                  xmlStopParser(events->parser);
              };
        parser->userData = &context;
        context.parser = parser;
        xmlCtxtUseOptions(parser, ParseOptions);
        struct FreesParser {
            xmlParserCtxtPtr parser;
            XmlEventContext& context;
            ~FreesParser()
            {
                context.parser = nullptr;
                xmlFreeDoc(parser->myDoc);
                parser->myDoc = nullptr;
                xmlFreeParserCtxt(parser);
            }
        };
        bool wellFormed = false;
        {
            FreesParser frees { parser, context };
            xmlParseDocument(parser);
            wellFormed = parser->wellFormed != 0 && parser->nsWellFormed != 0;
        }

        if (source.Failed())
            std::rethrow_exception(source.Failed());
        if (context.doctype)
            throw Failure(
                FailureKind::Format, "XML document with a document type declaration refused");
        if (context.stopped)
            return;
        if (!wellFormed)
            throw Failure(FailureKind::Format, errors.Describe("XML document is malformed"));
    }

    void MarkUtf8(xmlDocPtr doc)
    {
        // Trees hold UTF-8 whatever the source declared; marked so, the writer puts characters
        // out as they are instead of as character references.
        if (doc->encoding)
            xmlFree(const_cast<xmlChar*>(doc->encoding));
        doc->encoding = xmlStrdup(XmlText("UTF-8"));
    }

    std::shared_ptr<const XmlTree> ShareTree(xmlDocPtr doc)
    {
        MarkUtf8(doc);
        // Looking up the xml: prefix creates its declaration on first use; done here, a copy
        // made later on any thread only reads the tree.
        xmlSearchNs(doc, xmlDocGetRootElement(doc), XmlText("xml"));
        // Numbering the elements once makes document-order sorting of query results cheap;
        // it is the last change the tree ever sees.
        xmlXPathOrderDocElems(doc);
        return std::make_shared<const XmlTree>(doc);
    }

    xmlDocPtr CopyToNewDocument(xmlNodePtr element)
    {
        InitializeXml();
        XmlErrorCapture errors;
        xmlDocPtr doc = xmlNewDoc(XmlText("1.0"));
        // Copying into a document of its own declares on the copy every namespace it takes from
        // outside the element, exactly as its outer XML would.
        xmlNodePtr copy = doc ? xmlDocCopyNode(element, doc, 1) : nullptr;
        if (!copy) {
            xmlFreeDoc(doc);
            throw Failure(FailureKind::General, errors.Describe("cannot copy XML element"));
        }
        xmlDocSetRootElement(doc, copy);
        MarkUtf8(doc);
        return doc;
    }

} // namespace detail

XmlDocument XmlDocument::Parse(std::string_view bytes)
{
    InitializeXml();
    if (bytes.empty())
        throw Failure(FailureKind::Format, "XML document is empty");
    if (bytes.size() > MaxDocumentBytes)
        throw Failure(FailureKind::Format,
            "XML document is larger than " + std::to_string(MaxDocumentBytes) + " bytes");

    detail::XmlErrorCapture errors;
    xmlParserCtxtPtr parser
        = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (!parser)
        throw Failure(FailureKind::Format, errors.Describe("XML document cannot be parsed"));
    ParseState state;
    xmlCtxtUseOptions(parser, ParseOptions);
    parser->sax->internalSubset = &RefuseDoctype;
    parser->_private = &state;

    xmlParseDocument(parser);
    xmlDocPtr doc = parser->myDoc;
    // An undeclared prefix is only a namespace error to libxml2; for us it is malformed.
    bool wellFormed = parser->wellFormed != 0 && parser->nsWellFormed != 0;
    parser->myDoc = nullptr;
    xmlFreeParserCtxt(parser);

    if (state.doctype) {
        xmlFreeDoc(doc);
        throw Failure(FailureKind::Format, "XML document with a document type declaration refused");
    }
    if (!wellFormed || !doc || !xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        throw Failure(FailureKind::Format, errors.Describe("XML document is malformed"));
    }
    return XmlDocument(detail::ShareTree(doc));
}

XmlDocument XmlDocument::ParseFile(const std::filesystem::path& path)
{
    return Parse(ReadFileBytes(path));
}

std::string XmlDocument::ReadFileBytes(const std::filesystem::path& path)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error)
        throw Failure(
            FailureKind::Io, "cannot read " + path.filename().string() + ": " + error.message());
    if (size > MaxDocumentBytes)
        throw Failure(FailureKind::Format,
            "XML document is larger than " + std::to_string(MaxDocumentBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    // Read in one piece into storage of the announced size; a file that grew meanwhile gives
    // the rest too.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.good())
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open())
        throw Failure(FailureKind::Io, "cannot read " + path.filename().string());
    return bytes;
}

namespace detail {

    XmlFile::XmlFile(const std::filesystem::path& path)
        : name(path.filename().string())
    {
        std::error_code error;
        auto size = std::filesystem::file_size(path, error);
        if (error)
            throw Failure(FailureKind::Io, "cannot read " + name + ": " + error.message());
        if (size > XmlDocument::MaxDocumentBytes)
            throw Failure(FailureKind::Format,
                "XML document is larger than " + std::to_string(XmlDocument::MaxDocumentBytes)
                    + " bytes");
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw Failure(FailureKind::Io, "cannot read " + name);
    }

    XmlFile::~XmlFile() { ::close(fd); }

    std::size_t XmlFile::Read(char* buffer, std::size_t capacity)
    {
        for (;;) {
            ssize_t n = ::read(fd, buffer, capacity);
            if (n >= 0)
                return std::size_t(n);
            if (errno != EINTR)
                throw Failure(FailureKind::Io, "cannot read " + name);
        }
    }

} // namespace detail

XmlDocument XmlDocument::Load(const XmlNavigator& element)
{
    if (element.Kind() != XmlNodeKind::Element)
        throw Failure(FailureKind::InvalidOperation, "only an element can become a document");
    return XmlDocument(detail::ShareTree(detail::CopyToNewDocument(element.node)));
}

XmlNavigator XmlDocument::Navigator() const
{
    return XmlNavigator(tree, reinterpret_cast<xmlNodePtr>(tree->doc));
}

XmlNavigator XmlDocument::Root() const
{
    return XmlNavigator(tree, xmlDocGetRootElement(tree->doc));
}

} // namespace platform
