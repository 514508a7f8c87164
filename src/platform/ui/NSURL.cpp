/*
 * Checks that text is an absolute address and splits out its scheme and, when a double slash
 * follows the colon, its host; text that fails any check yields no object.
 */
#include "platform/ui/NSURL.h"

namespace platform {

namespace {

    bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& text)
{
    size_t colon = text.find(':');
    // The scheme is everything before the first colon: it must be non-empty, start with a letter
    // and hold only letters, digits, plus, minus or dot.
    if (colon == std::string::npos || colon == 0 || !IsAsciiLetter(text[0]))
        return nullptr;
    for (size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return nullptr;
    }
    if (colon + 1 == text.size())
        return nullptr;
    for (unsigned char c : text) {
        if (c <= ' ' || c == 0x7f)
            return nullptr;
    }

    std::shared_ptr<NSURL> url(new NSURL());
    url->text = text;
    url->schemeText = text.substr(0, colon);
    if (text.compare(colon + 1, 2, "//") == 0) {
        size_t start = colon + 3;
        size_t end = text.find_first_of("/?#", start);
        std::string authority = text.substr(start, end == std::string::npos ? end : end - start);
        size_t at = authority.rfind('@');
        if (at != std::string::npos)
            authority.erase(0, at + 1);
        if (!authority.empty() && authority[0] == '[') {
            size_t close = authority.find(']');
            url->hostText = authority.substr(1, close == std::string::npos ? close : close - 1);
        } else {
            url->hostText = authority.substr(0, authority.find(':'));
        }
    }
    return url;
}

} // namespace platform
