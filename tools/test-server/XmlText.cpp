/*
 * Builds XML by appending to one growing string, while a stack of open element names lets Close
 * and Finish emit end tags in reverse order. Start writes the tag name and the escaped attributes,
 * and Open and Empty each finish the tag their own way.
 */
#include "XmlText.h"

#include <cstdio>

namespace testserver {

std::string XmlText::Escape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\t':
        case '\n':
        case '\r': {
            // Attribute values would lose these to white-space normalisation.
            char reference[8];
            // %d prints the character code, so '\n' gives "&#10;"; the longest result, "&#13;"
            // plus the terminator, fits in 8 bytes.
            std::snprintf(reference, sizeof reference, "&#%d;", c);
            escaped += reference;
            break;
        }
        default:
            escaped += c;
        }
    }
    return escaped;
}

void XmlText::Start(std::string_view name, const Attributes& attributes)
{
    text += '<';
    text += name;
    for (const auto& [key, value] : attributes) {
        text += ' ';
        text += key;
        text += "=\"";
        text += Escape(value);
        text += '"';
    }
}

void XmlText::Open(std::string_view name, const Attributes& attributes)
{
    Start(name, attributes);
    text += '>';
    open.emplace_back(name);
}

void XmlText::Empty(std::string_view name, const Attributes& attributes)
{
    Start(name, attributes);
    text += "/>";
}

void XmlText::Close()
{
    text += "</";
    // Needs an element open, and ends the most recently opened one.
    text += open.back();
    text += '>';
    open.pop_back();
}

std::string XmlText::Finish()
{
    while (!open.empty())
        Close();
    // Finish moves the text out, so it should be the builder's last call.
    return std::move(text);
}

} // namespace testserver
