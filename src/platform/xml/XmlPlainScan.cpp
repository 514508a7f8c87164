/*
 * Scans a narrow form of XML quickly without libxml2: the exact UTF-8 declaration, then elements
 * with plain names and no attributes, holding text, the five predefined references and numeric
 * character references. Bytes are pulled through XmlPieces into a fixed 64 KiB buffer, and element
 * starts, ends and texts go to PlainEvents as they are found. One text may arrive in several Text
 * calls; "a&amp;b" gives "a", "&" and "b". At the first thing outside this form the scan returns
 * false; it throws Format only when the document grows past MaxDocumentBytes.
 */
#include "platform/xml/XmlPlainScan.h"

#include "platform/foundation/Failure.h"
#include "platform/xml/XmlDocument.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace platform::detail {

namespace {

    // The document must begin with exactly these bytes. Any other declaration, or none at all,
    // makes Document return false.
    constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Longer names, deeper nesting and longer character references are left to the library,
    // whose own limits lie far beyond these.
    constexpr std::size_t MaxNameBytes = 200;
    // The 101st nested open element makes the scan return false.
    constexpr std::size_t MaxDepth = 100;
    // The longest accepted reference, such as "&#x10FFFF;", has six hex digits, which fits within
    // this bound.
    constexpr std::size_t MaxDigits = 7;

    // The order matters: NameStart and NameRest both compare at or above NameStart for IsNameByte,
    // and every class but Other counts as plain text.
    enum ByteClass : std::uint8_t {
        Other, // needs a closer look: markup, references, controls, non-ASCII bytes
        Plain, // a character of its own in a text
        NameStart, // also Plain
        NameRest, // also Plain
    };

    constexpr std::array<std::uint8_t, 256> MakeClasses()
    {
        std::array<std::uint8_t, 256> classes {};
        // Carriage return and the other control bytes stay Other, so a text holding one stops the
        // scan in Content. A ':' is plain in text but is no name byte, so a prefixed name returns
        // false.
        for (int c = 0x20; c < 0x80; ++c)
            classes[std::size_t(c)] = Plain;
        classes['\t'] = Plain;
        classes['\n'] = Plain;
        classes['<'] = Other;
        classes['&'] = Other;
        classes[']'] = Other; // "]]>" may not stand in a text
        for (int c = 'a'; c <= 'z'; ++c)
            classes[std::size_t(c)] = NameStart;
        for (int c = 'A'; c <= 'Z'; ++c)
            classes[std::size_t(c)] = NameStart;
        classes['_'] = NameStart;
        for (int c = '0'; c <= '9'; ++c)
            classes[std::size_t(c)] = NameRest;
        classes['.'] = NameRest;
        classes['-'] = NameRest;
        return classes;
    }
    constexpr std::array<std::uint8_t, 256> Classes = MakeClasses();

    bool IsPlain(unsigned char c) { return Classes[c] != Other; }
    bool IsNameStart(unsigned char c) { return Classes[c] == NameStart; }
    bool IsNameByte(unsigned char c) { return Classes[c] >= NameStart; }
    bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

    bool IsXmlChar(std::uint32_t c)
    {
        // These are the ranges of the XML 1.0 Char production. A reference to any other value,
        // such as "&#0;", is refused.
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    }

    // The length of the well-formed UTF-8 sequence of one XML character at p (lead byte 0x80
    // or above), 0 when it does not fit before end, -1 when it is no such sequence.
    int Utf8Length(const unsigned char* p, const unsigned char* end)
    {
        // The second byte's range rules out overlong forms (E0 and F0), UTF-16 surrogates (ED) and
        // values above U+10FFFF (F4). Leads of C0, C1 and F5 or above are refused outright.
        unsigned char lead = p[0];
        int length;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return -1;
        }
        if (end - p < length)
            return 0;
        if (p[1] < low || p[1] > high)
            return -1;
        for (int i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return -1;
        // U+FFFE and U+FFFF are no characters.
        if (lead == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)
            return -1;
        return length;
    }

    void AppendUtf8(std::string& out, std::uint32_t c)
    {
        // c is already known to be an XML character, so at most four bytes are written. For
        // example, 0xE9 becomes C3 A9.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    using Pieces = std::function<std::size_t(char*, std::size_t)>;

    // Holds the read buffer with its window from at to end, the open element names and the byte
    // count so far. One instance scans one document.
    class Scanner {
    public:
        Scanner(const Pieces& pieces, PlainEvents& events)
            : pieces(pieces)
            , events(events)
        {
        }

        bool Document()
        {
            // Have loads the whole declaration before it is compared, even when the first piece is
            // short.
            if (!Have(Declaration.size())
                || std::string_view(Chars(), Declaration.size()) != Declaration)
                return false;
            at += Declaration.size();
            SkipSpace();
            // Element expects at to rest on the root's '<'.
            if (at == end || *at != '<' || !Element())
                return false;
            // Only white space may follow the root.
            SkipSpace();
            return at == end;
        }

    private:
        static constexpr std::size_t Capacity = 64 * 1024;

        const char* Chars() const { return reinterpret_cast<const char*>(at); }

        // At least n bytes from at, unless the document ends first: false then.
        bool Have(std::size_t n)
        {
            // The unread bytes are moved to the front before more are read. A pointer into the
            // buffer taken before a call to Have may therefore be stale after it, and callers read
            // again from at. n must stay within Capacity; the largest request is MaxNameBytes + 3.
            while (std::size_t(end - at) < n && !finished) {
                std::size_t left = std::size_t(end - at);
                if (at != buffer.get()) {
                    std::memmove(buffer.get(), at, left);
                    at = buffer.get();
                    end = at + left;
                }
                std::size_t got
                    = pieces(reinterpret_cast<char*>(buffer.get()) + left, Capacity - left);
                total += got;
                // The library's refusal, with its text.
                if (total > XmlDocument::MaxDocumentBytes)
                    throw Failure(FailureKind::Format,
                        "XML document is larger than "
                            + std::to_string(XmlDocument::MaxDocumentBytes) + " bytes");
                // A piece of 0 bytes marks the document's end, and no further reads are made after
                // it.
                if (got == 0)
                    finished = true;
                end += got;
            }
            return std::size_t(end - at) >= n;
        }

        // Up to something else than white space, or the document's end.
        void SkipSpace()
        {
            for (;;) {
                while (at < end && IsSpace(*at))
                    ++at;
                // Either a byte other than white space is loaded, or the document has ended and
                // Have(1) fails.
                if (at < end || !Have(1))
                    return;
            }
        }

        // An element from its '<' up to and past its end tag, with everything inside.
        bool Element()
        {
            // Nesting is followed through names and depth instead of recursion. Each pass handles
            // one tag and then the content after it.
            std::size_t depth = 0;
            for (;;) {
                // at is at '<'.
                if (!Have(MaxNameBytes + 3) && at == end)
                    return false;
                const unsigned char* name = at + 1;
                // An end tag must repeat the innermost open name exactly, with no space before
                // '>'. In "<a><b></b></a>", names is ["a", "b"] and "</b>" is compared with
                // names[1].
                if (name < end && *name == '/') {
                    if (depth == 0)
                        return false;
                    const std::string& open = names[depth - 1];
                    ++name;
                    if (std::size_t(end - name) < open.size() + 1
                        || std::memcmp(name, open.data(), open.size()) != 0
                        || name[open.size()] != '>')
                        return false;
                    at = name + open.size() + 1;
                    --depth;
                    events.End();
                    // Depth 0 means the root has closed, and Document checks what follows it.
                    if (depth == 0)
                        return true;
                } else {
                    if (name == end || !IsNameStart(*name))
                        return false;
                    const unsigned char* past = name + 1;
                    while (past < end && IsNameByte(*past))
                        ++past;
                    std::size_t length = std::size_t(past - name);
                    // A name that reaches the end of the loaded bytes either ran into the
                    // document's end or is longer than MaxNameBytes.
                    if (past == end || length > MaxNameBytes)
                        return false;
                    std::string_view view(reinterpret_cast<const char*>(name), length);
                    if (*past == '>') {
                        if (depth == MaxDepth)
                            return false;
                        // names grows only to the deepest level seen, and its strings are reused,
                        // so later elements at known depths usually need no allocation.
                        if (names.size() == depth)
                            names.emplace_back();
                        names[depth++].assign(view);
                        at = past + 1;
                        // The view points into the read buffer, which a later Have may overwrite,
                        // so a handler that keeps the name must copy it.
                        events.Start(view);
                    } else if (*past == '/' && past + 1 < end && past[1] == '>') {
                        at = past + 2;
                        events.Start(view);
                        events.End();
                        if (depth == 0)
                            return true;
                    } else {
                        // Anything else after a name, such as a space before an attribute or a
                        // ':', is outside the form.
                        return false;
                    }
                }
                if (!Content())
                    return false;
            }
        }

        // Texts and references up to the next '<'; false at anything else or the end.
        bool Content()
        {
            for (;;) {
                const unsigned char* start = at;
                for (;;) {
                    while (at < end && IsPlain(*at))
                        ++at;
                    // An ASCII byte of class Other ends the run; it is handled by the switch
                    // below.
                    if (at == end || *at < 0x80)
                        break;
                    int length = Utf8Length(at, end);
                    // An invalid sequence, or one cut by the buffer's end, ends the run; the
                    // default case tells the two apart.
                    if (length <= 0)
                        break;
                    at += length;
                }
                // What was consumed is reported before Have can run again, because Have may move
                // these bytes.
                if (at != start)
                    events.Text(std::string_view(
                        reinterpret_cast<const char*>(start), std::size_t(at - start)));
                if (at == end) {
                    // The document ending inside content leaves the root unclosed, so the scan
                    // returns false.
                    if (!Have(1))
                        return false;
                    continue;
                }
                switch (*at) {
                case '<':
                    return true;
                case '&':
                    if (!Reference())
                        return false;
                    continue;
                case ']':
                    // If fewer than three bytes remain, no end tag can follow, so false is the
                    // answer either way.
                    if (!Have(3))
                        return false;
                    if (at[1] == ']' && at[2] == '>')
                        return false;
                    // A lone ']' is ordinary text and is reported on its own.
                    events.Text("]");
                    ++at;
                    continue;
                default:
                    // A character cut by the end of the buffer is looked at again after it. An end
                    // tag of at least four bytes must follow anyway.
                    if (*at >= 0x80 && Have(4) && Utf8Length(at, end) > 0)
                        continue;
                    return false;
                }
            }
        }

        // A reference from its '&' and past its ';'.
        bool Reference()
        {
            // Eleven bytes cover "&#x", seven digits and ";". The result is not checked, because
            // the tests on rest below also catch a document that ends early.
            Have(MaxDigits + 4);
            std::string_view rest(Chars() + 1, std::size_t(end - at) - 1);
            // Only the five predefined entities are recognised; any other name gives false.
            static constexpr std::pair<std::string_view, std::string_view> Predefined[] = {
                { "lt;", "<" },
                { "gt;", ">" },
                { "amp;", "&" },
                { "quot;", "\"" },
                { "apos;", "'" },
            };
            for (const auto& [name, replacement] : Predefined) {
                if (rest.starts_with(name)) {
                    at += 1 + name.size();
                    events.Text(replacement);
                    return true;
                }
            }
            if (!rest.starts_with('#'))
                return false;
            rest.remove_prefix(1);
            int base = 10;
            if (rest.starts_with('x')) {
                base = 16;
                rest.remove_prefix(1);
            }
            std::uint32_t value = 0;
            std::size_t digits = 0;
            // At most eight digits are read, and eight hex digits still fit in 32 bits, so value
            // cannot wrap. The eighth digit only serves to refuse the reference.
            for (; digits < rest.size() && digits <= MaxDigits; ++digits) {
                char c = rest[digits];
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (base == 16 && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (base == 16 && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    break;
                value = value * std::uint32_t(base) + std::uint32_t(digit);
            }
            // digits equal to rest.size() means the loaded bytes ran out before a ';'. For
            // example, "&#233;" reads three decimal digits with value 233 and finds ';', so it
            // passes and "é" (C3 A9) is reported. An uppercase 'X' gives false.
            if (digits == 0 || digits > MaxDigits || digits == rest.size() || rest[digits] != ';'
                || !IsXmlChar(value))
                return false;
            at = reinterpret_cast<const unsigned char*>(rest.data()) + digits + 1;
            // The member string is reused across references, and the view given to Text is valid
            // only during that call.
            text.clear();
            AppendUtf8(text, value);
            events.Text(text);
            return true;
        }

        const Pieces& pieces;
        PlainEvents& events;
        // The buffer starts out uninitialised; only the bytes between at and end are ever read.
        std::unique_ptr<unsigned char[]> buffer
            = std::make_unique_for_overwrite<unsigned char[]>(Capacity);
        const unsigned char* at = buffer.get();
        const unsigned char* end = buffer.get();
        bool finished = false;
        std::size_t total = 0;
        std::vector<std::string> names; // of the open elements, outermost first; kept for reuse
        std::string text; // a character reference's character
    };

} // namespace

// A fresh Scanner is used for every call, so no state carries over between documents. Exceptions
// thrown by pieces, and the size Format failure, pass through to the caller.
bool ScanPlainDocument(const Pieces& pieces, PlainEvents& events)
{
    return Scanner(pieces, events).Document();
}

} // namespace platform::detail
