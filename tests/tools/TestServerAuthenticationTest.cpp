// The one account: user name and the hex-encoded UTF-8 password.

#include "ReplySupport.h"

#include <gtest/gtest.h>

namespace {

using namespace replies;

std::string Hex(std::string_view bytes, bool upper)
{
    // For example, the byte 0xC3 becomes "c3" or "C3", high nibble first, so each byte always
    // gives two digits.
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

std::string IndexAddress(
    const fixtures::TestServer& server, std::string_view user, std::string_view p)
{
    // Both user and password are percent-encoded, so non-ASCII bytes and characters such as '&'
    // reach the server intact.
    return server.BaseUrl() + "/rest/getIndexes.view?v=1.2.0&c=calyxo&u="
        + fixtures::EncodeQueryComponent(user) + "&p=" + fixtures::EncodeQueryComponent(p);
}

struct Credentials {
    const char* name;
    std::string user;
    std::string p;
    // Whether the server should answer ok; for every false case, the test expects the refusal
    // reply with code 40.
    bool accepted;
};

// Makes gtest print the case name instead of the struct's raw bytes in failure messages.
void PrintTo(const Credentials& c, std::ostream* out) { *out << c.name; }

class Authentication : public ::testing::TestWithParam<Credentials> { };

// The password mixes two-, three- and four-byte UTF-8 characters, so the hex covers multi-byte
// sequences.
const std::string Password = "pässwörd ✓ 🎵";

TEST_P(Authentication, AcceptsOnlyTheHexOfThePasswordsUtf8Bytes)
{
    fixtures::TestServer server(With([](auto& o) {
        o.user = "tester";
        o.password = Password;
    }));
    auto reply = Fetch(IndexAddress(server, GetParam().user, GetParam().p));
    // An accepted login must also return real index entries, not just an ok status.
    if (GetParam().accepted) {
        EXPECT_EQ(Status(reply), "ok");
        EXPECT_FALSE(reply.Select("/*/s:indexes/s:index").empty());
        return;
    }
    // A refusal must carry status failed, code 40, exactly one message and no index data.
    EXPECT_EQ(Status(reply), "failed");
    EXPECT_EQ(ErrorCode(reply), "40");
    auto message = reply.Select("/*/s:error/@message");
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0].Value(), "Wrong username or password");
    EXPECT_TRUE(reply.Select("/*/s:indexes").empty());
}

INSTANTIATE_TEST_SUITE_P(Account, Authentication,
    ::testing::Values(Credentials { "LowerCaseHex", "tester", "enc:" + Hex(Password, false), true },
        Credentials { "UpperCaseHex", "tester", "enc:" + Hex(Password, true), true },
        Credentials { "WrongPassword", "tester", "enc:" + Hex("password", false), false },
        Credentials { "PlainPassword", "tester", Password, false },
        Credentials { "HexWithoutPrefix", "tester", Hex(Password, false), false },
        Credentials { "TruncatedHex", "tester", "enc:" + Hex(Password, false).substr(1), false },
        Credentials { "OtherUser", "Tester", "enc:" + Hex(Password, false), false }),
    [](const auto& info) { return info.param.name; });

TEST(EmptyPassword, IsThePrefixAlone)
{
    fixtures::TestServer server(With([](auto& o) {
        o.user = "demo";
        o.password = "";
    }));
    EXPECT_EQ(server.EncodedPassword(), "enc:");
    // An empty password encodes to the bare prefix. "enc:00" stands for one zero byte rather than
    // nothing, so it is refused.
    EXPECT_EQ(Status(Fetch(IndexAddress(server, "demo", "enc:"))), "ok");
    EXPECT_EQ(ErrorCode(Fetch(IndexAddress(server, "demo", "enc:00"))), "40");
}

TEST(WrongAccount, IsRefusedForEveryOperation)
{
    fixtures::TestServer server;
    fixtures::TestServer other(With([](auto& o) { o.password = "another"; }));
    for (std::string operation :
        { "index", "folder", "playlists", "playlist", "search", "random", "stream", "cover" }) {
        // The other server's address carries the same user with another password.
        bool takesId = operation == "folder" || operation == "playlist" || operation == "stream"
            || operation == "cover";
        auto address = other.Address(operation, takesId ? "x" : "");
        // This swaps the other server's scheme, host and port for this server's, keeping the query
        // with the mismatching password.
        address.replace(0, other.BaseUrl().size(), server.BaseUrl());
        EXPECT_EQ(ErrorCode(Fetch(address)), "40") << operation;
    }
}

} // namespace
