/*
 * Starts libxml2 once per process and holds the helpers the XML folder shares. These are an error
 * capture that swaps the calling thread's libxml2 handlers for its own while it lives and keeps
 * the first error as text, a conversion of library-owned strings, and the writing of one element
 * as text. Captures on one thread must end in the reverse order of their creation, since each
 * destructor restores the handlers its constructor found.
 */
#include "platform/xml/XmlLibrary.h"

#include "platform/xml/XmlInternal.h"

#include "platform/foundation/Failure.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstdarg>
#include <mutex>

namespace platform {

void InitializeXml()
{
    // std::call_once makes any thread that arrives during the first call wait until xmlInitParser
    // has finished; every later call returns at once.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

namespace detail {

    // The handlers in place now, possibly an outer capture's, are saved so that the destructor can
    // put back exactly these.
    XmlErrorCapture::XmlErrorCapture()
        : previousStructured(xmlStructuredError)
        , previousStructuredContext(xmlStructuredErrorContext)
        , previousGeneric(xmlGenericError)
        , previousGenericContext(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &XmlErrorCapture::Record);
        xmlSetGenericErrorFunc(this, &XmlErrorCapture::RecordGeneric);
    }

    XmlErrorCapture::~XmlErrorCapture()
    {
        xmlSetStructuredErrorFunc(previousStructuredContext, previousStructured);
        xmlSetGenericErrorFunc(previousGenericContext, previousGeneric);
    }

    void XmlErrorCapture::Record(void* capture, xmlErrorPtr error)
    {
        auto* self = static_cast<XmlErrorCapture*>(capture);
        // Only the first error is kept, and warnings are passed over, so a warning cannot take the
        // place of the error that made the operation fail.
        if (self->first || !error || error->level == XML_ERR_WARNING)
            return;
        std::string text(View(XmlText(error->message)));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        if (error->line > 0)
            text = "line " + std::to_string(error->line) + ": " + text;
        self->first = text;
    }

    void XmlErrorCapture::RecordGeneric(void* capture, const char* format, ...)
    {
        auto* self = static_cast<XmlErrorCapture*>(capture);
        if (self->first)
            return;
        // vsnprintf cuts a longer message to 255 bytes and still ends it with a null byte, so the
        // string built from it is always bounded.
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        std::string line(text);
        while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
            line.pop_back();
        self->first = line;
    }

    std::string XmlErrorCapture::Describe(std::string_view what) const
    {
        std::string text(what);
        // An empty first message adds nothing, so Describe("x") gives "x" rather than "x: ".
        if (first && !first->empty())
            text += ": " + *first;
        return text;
    }

    std::string TakeXmlString(xmlChar* text)
    {
        std::string result(View(text));
        xmlFree(text);
        return result;
    }

    std::string DumpElement(xmlNodePtr element)
    {
        xmlBufferPtr buffer = xmlBufferCreate();
        // With an explicit UTF-8 encoding characters are written as they are, not as
        // character references.
        xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL);
        // The buffer is freed before the throw so a failed save leaks nothing.
        if (!save) {
            xmlBufferFree(buffer);
            throw Failure(FailureKind::General, "cannot write XML text");
        }
        xmlSaveTree(save, element);
        xmlSaveClose(save);
        // The text is copied out before the buffer is freed, because the view points into the
        // buffer.
        std::string text(View(xmlBufferContent(buffer)));
        xmlBufferFree(buffer);
        return text;
    }

} // namespace detail

} // namespace platform
