/*
 * Checks how requests to the music server are built and checked: addresses filled from templates
 * and a ServerAccount, the names and files of the cached index answer, wildcard matching of cache
 * names, and the status and error checks on XML replies. Parameters splits a built address back
 * into its query pairs so the tests can count and read each parameter as a server would. The cache
 * tests run on a TemporaryDocuments fixture and use its answer-cache subfolder, writing files both
 * directly and through WriteIndexAnswer.
 */
#include "core/IndexAnswerCache.h"
#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "core/SettingsConversions.h"
#include "core/XmlReply.h"

#include "TemporaryDocuments.h"
#include "platform/foundation/Failure.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The parameters of a request address, split on '&' and '=' the way a server reads them.
std::multimap<std::string, std::string> Parameters(const std::string& address)
{
    // A multimap keeps repeated keys, so a second "u" smuggled in by a value shows up in count().
    std::multimap<std::string, std::string> parameters;
    // With no '?', find gives npos and npos + 1 wraps to 0, so the whole address is taken as the
    // query.
    std::string query = address.substr(address.find('?') + 1);
    EXPECT_EQ(query.find('#'), std::string::npos) << "a fragment would cut the query short";
    std::size_t start = 0;
    // Using <= makes the text after the last '&' a pair even when empty: "a=1&" (size 4) gives
    // "a"="1" at start 0, then an empty key and value at start 4, and stops at start 5.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        std::string pair = query.substr(start, end - start);
        // A pair without '=' becomes a key with an empty value, since substr(0, npos) keeps the
        // whole pair.
        std::size_t equals = pair.find('=');
        parameters.emplace(pair.substr(0, equals),
            equals == std::string::npos ? std::string() : pair.substr(equals + 1));
        start = end + 1;
    }
    return parameters;
}

// The colon in the encoded password shows up as %3A in every expected address, so account values
// are percent-encoded like any other value.
const ServerAccount Account { "http://music.example:4040", "ann", "enc:616263" };

} // namespace

TEST(RequestSchemeTest, FillsTemplatesWithTheStandardValuesInOrder)
{
    // The fixed parameters come in the order v, c, u, p, and any request-specific ones follow
    // them.
    EXPECT_EQ(RequestAddress(IndexRequestTemplate, Account),
        "http://music.example:4040/rest/getIndexes.view?v=1.2.0&c=calyxo&u=ann&p=enc%3A616263");
    EXPECT_EQ(IdRequestAddress(FolderRequestTemplate, Account, "a1"),
        "http://music.example:4040/rest/getMusicDirectory.view?v=1.2.0&c=calyxo&u=ann"
        "&p=enc%3A616263&id=a1");
    // Each AppendParameter adds one prefixed, encoded pair in call order; the space in the artist
    // becomes %20.
    std::string search;
    AppendParameter(search, SearchArtistPrefix, "Alpha Quartet");
    AppendParameter(search, SearchTitlePrefix, "Dawn");
    EXPECT_EQ(ParametersRequestAddress(SearchRequestTemplate, Account, search),
        "http://music.example:4040/rest/search.view?v=1.2.0&c=calyxo&u=ann&p=enc%3A616263"
        "&artist=Alpha%20Quartet&title=Dawn");
}

// Typed text and server ids stay inside their own parameter whatever they hold.
TEST(RequestSchemeTest, NoValueAddsOrChangesAParameter)
{
    // Holds '&', '=', '#', braces and '%': unencoded, these would end the value, start another
    // parameter, cut the query or read as an escape.
    const std::string hostile = "x&u=admin#{0}%";
    struct Case {
        const char* name;
        std::string address;
        std::string parameter;
    };
    ServerAccount user = Account;
    user.userName = hostile;
    ServerAccount password = Account;
    password.encodedPassword = hostile;
    std::string search;
    AppendParameter(search, SearchAlbumPrefix, hostile);
    const Case cases[] = {
        { "user name", RequestAddress(IndexRequestTemplate, user), "u" },
        { "password", RequestAddress(PlaylistsRequestTemplate, password), "p" },
        { "folder id", IdRequestAddress(FolderRequestTemplate, Account, hostile), "id" },
        { "stream id", IdRequestAddress(StreamRequestTemplate, Account, hostile), "id" },
        { "cover id", IdRequestAddress(CoverImageRequestTemplate, Account, hostile), "id" },
        { "search text", ParametersRequestAddress(SearchRequestTemplate, Account, search),
            "album" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parameters = Parameters(c.address);
        // Exactly one u and one p in each address means the "&u=admin" inside a value added no
        // second user.
        EXPECT_EQ(parameters.count("u"), 1u);
        EXPECT_EQ(parameters.count("p"), 1u);
        EXPECT_EQ(parameters.count(c.parameter), 1u);
        // Every character of the hostile text is encoded: & as %26, = as %3D, # as %23, braces as
        // %7B and %7D, and % itself as %25.
        EXPECT_EQ(parameters.find(c.parameter)->second, "x%26u%3Dadmin%23%7B0%7D%25");
    }
}

TEST(RequestSchemeTest, TrailingSlashGivesTheSameRequestsAndAnswerName)
{
    ServerAccount typed = Account;
    typed.serverAddress = "http://music.example:4040/";
    ServerAccount stored = typed;
    // With its trailing slash removed, the address must build the same requests and cache name as
    // one typed without it.
    stored.serverAddress = AddressWithoutTrailingSlash(typed.serverAddress);
    EXPECT_EQ(RequestAddress(IndexRequestTemplate, stored),
        RequestAddress(IndexRequestTemplate, Account));
    EXPECT_EQ(IdRequestAddress(FolderRequestTemplate, stored, "a1"),
        IdRequestAddress(FolderRequestTemplate, Account, "a1"));
    EXPECT_EQ(IndexAnswerName(stored.serverAddress), IndexAnswerName(Account.serverAddress));
}

// IndexAnswerFileName joins the answer name, IndexStampSeparator and the stamp; in these cases a
// stamp holding '/' or '\' gives no name, while ".." and an empty stamp are kept.
TEST(IndexAnswerNameTest, StampsThatCouldLeaveTheFolderGiveNoName)
{
    struct Case {
        const char* stamp;
        bool named;
    };
    const Case cases[] = {
        { "1702400000000", true },
        { "..", true }, // the whole name is no "..": it stays in the folder
        { "", true },
        { "../x", false },
        { "a/b", false },
        { "/", false },
        { "a\\b", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        auto name = IndexAnswerFileName("http://h:1", c.stamp);
        EXPECT_EQ(name.has_value(), c.named);
        if (name) {
            EXPECT_EQ(
                *name, IndexAnswerName("http://h:1") + std::string(IndexStampSeparator) + c.stamp);
            // Every name it gives must also match AnswerCachePattern.
            EXPECT_TRUE(MatchesWildcard(*name, AnswerCachePattern));
        }
    }
}

TEST(IndexAnswerNameTest, AddressesDifferingOnlyInSlashColonAndUnderscoreShareOneName)
{
    // Slash, colon and underscore are made alike in the name, so these addresses collide, while a
    // different port still gives a different name.
    EXPECT_EQ(IndexAnswerName("http://h:1/x"), IndexAnswerName("http___h_1_x"));
    EXPECT_EQ(IndexAnswerName("http://h:1/x"), IndexAnswerName("http:/_h/1:x"));
    EXPECT_NE(IndexAnswerName("http://h:1"), IndexAnswerName("http://h:12"));
}

// '*' matches any run, empty included, and the whole name must match: "abcbd" matches "a*b*d" with
// the second '*' taking "cb", and an empty pattern matches only an empty name.
TEST(IndexAnswerNameTest, WildcardTable)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        { "index-a@1", "index-*", true },
        { "index-", "index-*", true },
        { "folder-index-a", "index-*", false },
        { "xindex-a", "index-*", false },
        { "index-a@1", "index-a@*", true },
        { "index-ab@1", "index-a@*", false },
        { "abcbd", "a*b*d", true },
        { "abcbe", "a*b*d", false },
        { "", "*", true },
        { "", "", true },
        { "a", "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

// Folder is the answer cache inside the temporary documents folder; reply is a small well-formed
// answer whose status is ok.
class IndexAnswerCacheTest : public TemporaryDocuments {
protected:
    std::filesystem::path Folder() const { return documents / "answer-cache"; }
    const std::string server = "http://h:4747";
    const std::string reply = "<r xmlns=\"urn:t\" status=\"ok\"><indexes lastModified=\"1\"/></r>";
};

TEST_F(IndexAnswerCacheTest, AWriteReplacesEveryIndexAnswerAndKeepsOtherAnswers)
{
    std::filesystem::create_directories(Folder());
    WriteText(Folder() / (IndexAnswerName("http://other:1") + "@5"), reply);
    WriteText(Folder() / (IndexAnswerName(server) + "@1"), reply);
    WriteText(Folder() / "folder-http___h_4747-a1", reply);

    ASSERT_TRUE(WriteIndexAnswer(Folder(), server, "2", reply));

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no set order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    // Both older index answers are gone, the other server's included, and only the new one with
    // stamp 2 and the folder answer remain.
    EXPECT_EQ(names,
        (std::vector<std::string> { "folder-http___h_4747-a1", IndexAnswerName(server) + "@2" }));
    auto cached = ReadCachedIndexAnswer(Folder(), server);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->Root().LocalName(), "r");
}

TEST_F(IndexAnswerCacheTest, AnUnusableStampWritesAndDeletesNothing)
{
    std::filesystem::create_directories(Folder());
    auto older = Folder() / (IndexAnswerName(server) + "@1");
    WriteText(older, reply);
    for (const char* stamp : { "../x", "a/b" }) {
        // Each refused stamp returns false rather than throwing, and the older answer stays
        // unchanged.
        EXPECT_FALSE(WriteIndexAnswer(Folder(), server, stamp, "<new/>"));
        EXPECT_EQ(ReadText(older), reply);
    }
    // "../x" taken from the answer-cache folder would land at documents/x.
    EXPECT_FALSE(std::filesystem::exists(documents / "x"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1);
}

TEST_F(IndexAnswerCacheTest, AFailedWriteKeepsTheOlderAnswer)
{
    std::filesystem::create_directories(Folder());
    auto older = Folder() / (IndexAnswerName(server) + "@1");
    WriteText(older, reply);
    // A non-empty folder where the new answer should go makes its rename fail.
    auto blocked = Folder() / (IndexAnswerName(server) + "@2");
    std::filesystem::create_directories(blocked / "inside");
    // Unlike a refused stamp, a failed write throws platform::Failure, and the older answer still
    // reads the same afterwards.
    EXPECT_THROW(WriteIndexAnswer(Folder(), server, "2", "<new/>"), platform::Failure);
    EXPECT_EQ(ReadText(older), reply);
}

TEST_F(IndexAnswerCacheTest, ADamagedAnswerIsDeletedAndCountsAsNone)
{
    std::filesystem::create_directories(Folder());
    auto damaged = Folder() / (IndexAnswerName(server) + "@1");
    WriteText(damaged, "<r xmlns=\"urn:t\"><indexes");
    // A reply cut short does not parse, so reading gives nothing and deletes the file.
    EXPECT_FALSE(ReadCachedIndexAnswer(Folder(), server));
    EXPECT_FALSE(std::filesystem::exists(damaged));
}

TEST_F(IndexAnswerCacheTest, OnlyTheSameServersAnswerIsRead)
{
    std::filesystem::create_directories(Folder());
    // The name for port 47470 starts with the name for port 4747, so reading must not match names
    // by prefix.
    WriteText(Folder() / (IndexAnswerName("http://h:47470") + "@1"), reply);
    EXPECT_FALSE(ReadCachedIndexAnswer(Folder(), server));
    // Reading from a folder that does not exist gives nothing and creates the folder.
    EXPECT_FALSE(ReadCachedIndexAnswer(documents / "missing", server));
    EXPECT_TRUE(std::filesystem::is_directory(documents / "missing"));
}

TEST(ReplyCheckTest, StatusAndErrorText)
{
    struct Case {
        const char* reply;
        bool passes;
        std::optional<std::string> error;
    };
    // Status passes in any letter case and when missing; namespace and prefixes do not matter; the
    // error text is the error element's message, or nothing without one.
    const Case cases[] = {
        { R"(<a xmlns="urn:x" status="ok"/>)", true, std::nullopt },
        { R"(<a xmlns="urn:x" status="OK"/>)", true, std::nullopt },
        { R"(<a xmlns="urn:x"/>)", true, std::nullopt },
        { R"(<a status="ok"/>)", true, std::nullopt },
        { R"(<a xmlns="urn:y" status="failed"><error code="40" message="Wrong"/></a>)", false,
            "Wrong" },
        { R"(<a status="failed"><error code="40" message="No namespace"/></a>)", false,
            "No namespace" },
        { R"(<a xmlns="urn:y" status="failed"><error code="40"/></a>)", false, std::nullopt },
        { R"(<b:a xmlns:b="urn:z" status="FAILED"><b:error message="Prefixed"/></b:a>)", false,
            "Prefixed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        auto document = platform::XmlDocument::Parse(c.reply);
        auto selection = SelectReply(document);
        EXPECT_EQ(ReplyStatusPasses(selection, StatusQuery), c.passes);
        EXPECT_EQ(ServerErrorText(selection, ErrorMessageQuery), c.error);
    }
}

TEST(ReplyCheckTest, SecureAddressesInAnyLetterCase)
{
    EXPECT_TRUE(IsSecureAddress("https://h"));
    EXPECT_TRUE(IsSecureAddress("HTTPS://h"));
    EXPECT_FALSE(IsSecureAddress("http://h"));
}
