/*
 * Checks the address helpers: HostOf gives the host exactly as written and fails with a Format
 * failure for any address that is not absolute. EncodeQueryValue percent-encodes every byte
 * outside the unreserved set. AddressForDisplay drops the query, the fragment and any user
 * information, while WithoutUserInfo drops only the user information and keeps the rest.
 */
#include "platform/net/Url.h"

#include "platform/foundation/Failure.h"

#include <gtest/gtest.h>

namespace {

using platform::AddressForDisplay;
using platform::EncodeQueryValue;
using platform::HostOf;

struct HostCase {
    const char* url;
    const char* host;
};

TEST(HostOf, GivesTheHostAsTyped)
{
    // The host keeps its case and an IPv6 host keeps its brackets; user information before it and
    // a port, path, query or fragment after it are left out.
    const HostCase cases[] = {
        { "http://Music.Example.org:4040/rest/ping.view?u=a", "Music.Example.org" },
        { "https://127.0.0.1/", "127.0.0.1" },
        { "https://[::1]:8443/x", "[::1]" },
        { "http://user:pw@host.lan:80/path", "host.lan" },
        { "HTTP://server", "server" },
        { "http://server?x=1", "server" },
        { "http://server#top", "server" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostOf(c.url), c.host) << c.url;
}

TEST(HostOf, FailsForAddressesThatAreNotAbsolute)
{
    // Empty, no scheme, a relative path, host:port with no "//", a single slash, an empty host
    // with and without a port, a scheme starting with a digit, and an unclosed bracket.
    const char* cases[] = { "", "server/rest", "/rest/ping.view", "server:4040", "http:/server",
        "http://", "http://:80/", "1http://server", "http://[::1/" };
    for (const char* url : cases) {
        try {
            HostOf(url);
            ADD_FAILURE() << "no failure for '" << url << "'";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.Kind(), platform::FailureKind::Format) << url;
        }
    }
}

TEST(EncodeQueryValue, KeepsUnreservedAndEncodesEverythingElse)
{
    EXPECT_EQ(EncodeQueryValue(""), "");
    // The unreserved set of RFC 3986 (letters, digits, '-', '.', '_', '~') passes unchanged.
    EXPECT_EQ(EncodeQueryValue("AZaz09-._~"), "AZaz09-._~");
    // Characters that would change the address's structure.
    EXPECT_EQ(EncodeQueryValue("a&b=c?d#e/f g+h%"), "a%26b%3Dc%3Fd%23e%2Ff%20g%2Bh%25");
    // UTF-8 bytes, upper-case hex: é, €, and a character outside the BMP.
    EXPECT_EQ(
        EncodeQueryValue("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5"), "%C3%A9%E2%82%AC%F0%9F%8E%B5");
    // The string is built with an explicit length of 3, so the NUL byte is kept and encoded as
    // %00.
    EXPECT_EQ(EncodeQueryValue(std::string("a\0b", 3)), "a%00b");
}

TEST(AddressForDisplay, DropsQueryFragmentAndUserInformation)
{
    EXPECT_EQ(AddressForDisplay("http://h:1/rest/stream.view?u=me&p=enc:7365"),
        "http://h:1/rest/stream.view");
    EXPECT_EQ(AddressForDisplay("https://me:secret@h/x#frag"), "https://h/x");
    // This '@' comes after the authority has ended at '/', so it is part of the path and not user
    // information.
    EXPECT_EQ(AddressForDisplay("http://h/p@q"), "http://h/p@q");
    // Text that is not an address only loses its query.
    EXPECT_EQ(AddressForDisplay("not an address?secret"), "not an address");
}

TEST(WithoutUserInfo, DropsOnlyTheUserInformationOfTheAuthority)
{
    struct Case {
        const char* address;
        const char* without;
    };
    for (const Case& c : {
             Case { "http://alice:S3cret@h:4040/", "http://h:4040/" },
             Case { "https://a@b:c@h/x?p=1#f", "https://h/x?p=1#f" }, // the last '@' ends it
             Case { "alice:S3cret@h:4040/x", "h:4040/x" }, // no scheme: the HTTP library's reading
             Case { "http://h/p@q?x=@", "http://h/p@q?x=@" },
             Case { "http://h:1", "http://h:1" },
         }) {
        EXPECT_EQ(platform::WithoutUserInfo(c.address), c.without) << c.address;
    }
}

} // namespace
