/*
 * Builds an XPath 1.0 expression whose value is the given text: one quoted literal when a quote
 * kind is missing from the text, and otherwise a concat() that alternates apostrophe-free pieces
 * with "'".
 */
#include "platform/xml/XPathLiteral.h"

namespace platform {

namespace {

    std::string Quoted(std::string_view text, char quote)
    {
        std::string literal;
        literal.reserve(text.size() + 2);
        literal.push_back(quote);
        literal.append(text);
        literal.push_back(quote);
        return literal;
    }

} // namespace

std::string XPathStringLiteral(std::string_view text)
{
    if (text.find('\'') == std::string_view::npos)
        return Quoted(text, '\'');
    if (text.find('"') == std::string_view::npos)
        return Quoted(text, '"');
    // Both quote kinds: apostrophe-free pieces in '…', each apostrophe as "'".
    std::string literal = "concat(";
    size_t start = 0;
    // For the text a'b"c the loop gives concat('a', "'", 'b"c'); the last find returns npos, and
    // substr then takes the rest of the text.
    while (true) {
        size_t quote = text.find('\'', start);
        literal += "'";
        literal.append(text.substr(start, quote - start));
        literal += "'";
        if (quote == std::string_view::npos)
            break;
        literal += ", \"'\", ";
        start = quote + 1;
    }
    literal += ")";
    return literal;
}

} // namespace platform
