#include "platform/net/Url.h"

#include "platform/foundation/Failure.h"

namespace platform {

namespace {

    // ASCII only: the locale must not change what an address means.
    bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }

    bool IsSchemeChar(char c) { return IsAsciiAlnum(c) || c == '+' || c == '-' || c == '.'; }

    // Length of "scheme://" at the start of url, 0 when there is none.
    std::size_t SchemeEnd(std::string_view url)
    {
        if (url.empty() || !IsAsciiLetter(url[0]))
            return 0;
        std::size_t i = 1;
        while (i < url.size() && IsSchemeChar(url[i]))
            ++i;
        if (url.substr(i, 3) != "://")
            return 0;
        return i + 3;
    }

    // The authority: user information, host and port, between "//" and the path.
    std::string_view AuthorityOf(std::string_view url, std::size_t schemeEnd)
    {
        auto rest = url.substr(schemeEnd);
        return rest.substr(0, rest.find_first_of("/?#"));
    }

} // namespace

std::string HostOf(std::string_view url)
{
    auto schemeEnd = SchemeEnd(url);
    if (schemeEnd == 0)
        throw Failure(FailureKind::Format, "the address is not absolute");
    auto authority = AuthorityOf(url, schemeEnd);
    // The last '@' ends the user information, so "u@x:p@h" gives host "h".
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host;
    // "[::1]:8080" gives "[::1]"; otherwise the host runs to the first ':', so "h:8080" gives "h".
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            throw Failure(FailureKind::Format, "the address has an unclosed IPv6 literal");
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty())
        throw Failure(FailureKind::Format, "the address names no host");
    return std::string(host);
}

std::string EncodeQueryValue(std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    // E.g. "a b&c" gives "a%20b%26c".
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
            continue;
        }
        encoded += '%';
        encoded += Hex[byte >> 4];
        encoded += Hex[byte & 0xF];
    }
    return encoded;
}

std::string WithoutUserInfo(std::string_view url)
{
    // Without a scheme the address still names its authority first, as the HTTP library reads it.
    auto schemeEnd = SchemeEnd(url);
    auto authority = AuthorityOf(url, schemeEnd);
    auto at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    std::string shown(url.substr(0, schemeEnd));
    shown += url.substr(schemeEnd + at + 1);
    return shown;
}

std::string AddressForDisplay(std::string_view url)
{
    return WithoutUserInfo(url.substr(0, url.find_first_of("?#")));
}

} // namespace platform
