#include "platform/xml/XPathLiteral.h"

namespace platform {

std::string XPathStringLiteral(std::string_view text)
{
    if (text.find('\'') == std::string_view::npos)
        return "'" + std::string(text) + "'";
    if (text.find('"') == std::string_view::npos)
        return "\"" + std::string(text) + "\"";
    // Both quote kinds: apostrophe-free pieces in '…', each apostrophe as "'".
    std::string literal = "concat(";
    size_t start = 0;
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
