// The server as a program: start and stop, HTTPS certificates, generated and hand-made library
// folders.

#include "ReplySupport.h"
#include "fixtures/TemporaryFolder.h"
#include "platform/net/HttpConnectionManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using namespace replies;
using platform::Failure;
using platform::FailureKind;
using platform::PolicyErrors;

using fixtures::TemporaryFolder;

// One shell word holding text exactly.
std::string Quoted(const std::string& text)
{
    // Wraps text in single quotes and turns each ' into '\'' (close, escaped quote, reopen), so
    // it's becomes 'it'\''s' and the shell sees one word.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
std::string Quoted(const fs::path& path) { return Quoted(path.string()); }

// Runs the server program through the shell with arguments as given and stderr discarded; returns
// std::system's status, 0 when the program exits with 0.
int RunProgram(const std::string& arguments)
{
    return std::system(
        ("'" + fixtures::TestServer::ProgramPath().string() + "' " + arguments + " 2>/dev/null")
            .c_str());
}

TEST(ServerProcess, PrintsItsLoopbackAddressAndStopsCleanlyOnSigterm)
{
    fixtures::TestServer server;
    // The server must report the loopback address with its own port, and Stop must end it with
    // status 0.
    EXPECT_EQ(server.BaseUrl(), "http://127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerProcess, StopsOnASigtermSentRightAfterItsAddress)
{
    // The shell sends the signal the moment the address line arrives, as scripts/run does when it
    // has nothing more to start; `timeout` turns a server that never ends into status 124.
    std::string script = "coproc S { exec " + Quoted(fixtures::TestServer::ProgramPath())
        + " --library " + Quoted(fixtures::TestServer::SharedLibraryFolder())
        + " --port 0; }; read -r line <&\"${S[0]}\"; kill -TERM $S_PID; wait $S_PID";
    // Five attempts because the signal can land at slightly different moments; any non-zero
    // status, including 124 from timeout, fails the attempt.
    for (int attempt = 0; attempt < 5; ++attempt)
        ASSERT_EQ(
            std::system(("timeout 30 bash -c " + Quoted(script) + " >/dev/null 2>&1").c_str()), 0)
            << attempt;
}

TEST(ServerProcess, StopsCleanlyWhileAStreamIsStalledAndAReplyDelayed)
{
    fixtures::TestServer server;
    // Finds the first song of the first album of the first artist.
    auto album = Fetch(
        server.Address("folder",
            Attribute(Fetch(server.Address("index")).Select("/*/s:indexes/s:index/s:artist").at(0),
                "id")))
                     .Select("/*/s:directory/s:child")
                     .at(0);
    auto song = Fetch(server.Address("folder", Attribute(album, "id")))
                    .Select("/*/s:directory/s:child")
                    .at(0);
    // The stream is requested after stall-after is set, and AwaitStalled(1) blocks until one
    // stream stalls; the delay is set afterwards, so Stop runs with both in place and must still
    // return 0.
    server.Set("stall-after=100");
    auto stream
        = platform::HttpRequest(server.Address("stream", Attribute(song, "id"))).GetResponse();
    server.AwaitStalled(1);
    server.Set("delay-ms=600000");
    EXPECT_EQ(server.Stop(), 0);
}

// Records what the certificate check saw and accepts only certificates without policy errors.
struct CertificateLog {
    // Install captures this in a callback, so each log must outlive every later request; the tests
    // hold it in a static for that reason.
    std::mutex mutex;
    PolicyErrors errors = PolicyErrors::None; // guarded by mutex
    platform::CertificateBytes certificate; // guarded by mutex

    // Each call adds one more callback; the last seen errors and certificate overwrite the earlier
    // ones, and only a check without errors is accepted.
    void Install()
    {
        platform::HttpConnectionManager::AddServerCertificateValidationCallback(
            [this](const platform::HttpRequest&, const platform::CertificateBytes& presented, auto,
                PolicyErrors found) {
                std::lock_guard lock(mutex);
                errors = found;
                certificate = presented;
                return found == PolicyErrors::None;
            });
    }
};

// Writes the PEM text to server.pem in folder and returns that path.
fs::path WritePem(const fs::path& folder, const std::string& pem)
{
    auto file = folder / "server.pem";
    std::ofstream(file) << pem;
    return file;
}

TEST(ServerHttps, GeneratedCertificateNamesLocalhostAndMismatchesTheAddress)
{
    static CertificateLog log;
    log.Install();
    TemporaryFolder folder;
    // The generated certificate names localhost, so the base URL uses that name.
    fixtures::TestServer server(With([](auto& o) { o.https = true; }));
    EXPECT_EQ(server.BaseUrl(), "https://localhost:" + std::to_string(server.Port()));
    // The same request by the loopback address, which the certificate does not name.
    std::string byAddress = server.Address("index");
    byAddress.replace(
        0, server.BaseUrl().size(), "https://127.0.0.1:" + std::to_string(server.Port()));

    // Returns the failure kind Fetch throws, or General when it succeeds.
    auto kind = [](const std::string& address) {
        try {
            Fetch(address);
            return FailureKind::General;
        } catch (const Failure& failure) {
            return failure.Kind();
        }
    };
    EXPECT_EQ(kind(server.Address("index")), FailureKind::Trust);
    EXPECT_TRUE(platform::HasPolicyError(log.errors, PolicyErrors::ChainErrors));

    // Trusting the server's own PEM removes the chain errors; requesting by address then leaves
    // only the name mismatch. The empty path at the end stops later tests from trusting it.
    platform::HttpConnectionManager::SetExtraTrustedCertificatesFileForTests(
        WritePem(folder.Path(), server.CertificatePem()).string());
    EXPECT_EQ(Status(Fetch(server.Address("index"))), "ok");
    EXPECT_EQ(log.errors, PolicyErrors::None);

    EXPECT_EQ(kind(byAddress), FailureKind::Trust);
    EXPECT_EQ(log.errors, PolicyErrors::NameMismatch);
    platform::HttpConnectionManager::SetExtraTrustedCertificatesFileForTests("");
}

TEST(ServerHttps, EveryStartPresentsANewCertificate)
{
    static CertificateLog log;
    log.Install();
    // Each temporary server lives only for its statement; the two PEMs must differ.
    std::string first
        = fixtures::TestServer(With([](auto& o) { o.https = true; })).CertificatePem();
    std::string second
        = fixtures::TestServer(With([](auto& o) { o.https = true; })).CertificatePem();
    EXPECT_NE(first.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_NE(first, second);
}

TEST(ServerHttps, ServesTheCertificateItIsGiven)
{
    static CertificateLog log;
    log.Install();
    TemporaryFolder folder;
    auto certificate = folder.Path() / "cert.pem";
    auto key = folder.Path() / "key.pem";
    // Makes a self-signed P-256 certificate for localhost with an unencrypted key, valid for two
    // days.
    auto made = std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes "
                             "-days 2 -subj /CN=localhost"
                             " -addext subjectAltName=DNS:localhost -keyout "
        + Quoted(key) + " -out " + Quoted(certificate) + " 2>/dev/null")
                                .c_str());
    ASSERT_EQ(made, 0);
    fixtures::TestServer server(With([&](auto& o) {
        o.https = true;
        o.certificateFile = certificate;
        o.keyFile = key;
    }));
    // The server must present exactly the given certificate file.
    EXPECT_EQ(server.CertificatePem(), ReadFile(certificate));
    platform::HttpConnectionManager::SetExtraTrustedCertificatesFileForTests(certificate.string());
    EXPECT_EQ(Status(Fetch(server.Address("index"))), "ok");
    EXPECT_EQ(log.errors, PolicyErrors::None);
    platform::HttpConnectionManager::SetExtraTrustedCertificatesFileForTests("");
}

TEST(GeneratedLibrary, HasTwoAlbumsOfThreeSongsPerArtistAndEverySixthSongIsLong)
{
    // One generated artist with seed 7: two albums of three songs each, where only the sixth song
    // lasts 30 seconds.
    fixtures::TestServer server(With([](auto& o) {
        o.generate = 1;
        o.seed = 7;
    }));
    // The library folder carries a .calyxo-library marker file.
    EXPECT_TRUE(fs::exists(server.LibraryFolder() / ".calyxo-library"));
    auto artists = Fetch(server.Address("index")).Select("/*/s:indexes/s:index/s:artist");
    ASSERT_EQ(artists.size(), 1u);
    EXPECT_EQ(Attribute(artists[0], "name"), "Ørsted & Sons");
    std::vector<std::string> durations;
    auto albums = Fetch(server.Address("folder", Attribute(artists[0], "id")))
                      .Select("/*/s:directory/s:child");
    ASSERT_EQ(albums.size(), 2u);
    for (const auto& album : albums)
        for (const auto& song : Fetch(server.Address("folder", Attribute(album, "id")))
                                    .Select("/*/s:directory/s:child"))
            durations.push_back(Attribute(song, "duration"));
    EXPECT_EQ(durations, (std::vector<std::string> { "3", "3", "3", "3", "3", "30" }));
}

TEST(GeneratedLibrary, ReplacesAnEarlierGenerationButNoOtherFolder)
{
    TemporaryFolder folder;
    auto library = folder.Path() / "library";
    // A second generation over the same folder replaces the first: the marker records seed=2 and
    // nothing else appears beside the library.
    ASSERT_EQ(
        RunProgram("--library " + Quoted(library) + " --generate 1 --seed 1 --generate-only"), 0);
    ASSERT_EQ(
        RunProgram("--library " + Quoted(library) + " --generate 1 --seed 2 --generate-only"), 0);
    EXPECT_NE(ReadFile(library / ".calyxo-library").find("seed=2"), std::string::npos);
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string> { "library" }));

    // A folder without the marker must make generation fail, and keep.txt stays untouched with no
    // subfolders created.
    auto music = folder.Path() / "music";
    fs::create_directories(music);
    std::ofstream(music / "keep.txt") << "mine";
    EXPECT_NE(RunProgram("--library " + Quoted(music) + " --generate 1 --generate-only"), 0);
    EXPECT_EQ(ReadFile(music / "keep.txt"), "mine");
    EXPECT_EQ(FolderNames(music), std::vector<std::string>());
}

TEST(FolderLibrary, TakesNamesFromFoldersAndFilesOfAnExistingMusicFolder)
{
    TemporaryFolder folder;
    auto album = folder.Path() / "Hand Made" / "Álbum Uno";
    fs::create_directories(album);
    // Any generated song serves as an MP3 file of our own.
    fs::path sample;
    // Takes the first .mp3 found in the shared library as sample data.
    for (const auto& entry :
        fs::recursive_directory_iterator(fixtures::TestServer::SharedLibraryFolder()))
        if (entry.path().extension() == ".mp3") {
            sample = entry.path();
            break;
        }
    ASSERT_FALSE(sample.empty());
    // One file has a "01 - " prefix and one has none: titles drop the prefix and the tracks become
    // 1 and 0.
    fs::copy_file(sample, album / "01 - First Song.mp3");
    fs::copy_file(sample, album / "Loose Track.mp3");

    fixtures::TestServer server(With([&](auto& o) { o.library = folder.Path(); }));
    auto artists
        = Fetch(server.Address("index")).Select("/*/s:indexes/s:index[@name='H']/s:artist");
    ASSERT_EQ(artists.size(), 1u);
    EXPECT_EQ(Attribute(artists[0], "name"), "Hand Made");
    auto albums = Fetch(server.Address("folder", Attribute(artists[0], "id")))
                      .Select("/*/s:directory/s:child");
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(Attribute(albums[0], "title"), "Álbum Uno");
    // No cover file gives no coverArt, and without album.txt the songs have no year or genre.
    EXPECT_FALSE(albums[0].HasAttribute("coverArt"));
    auto songs = Fetch(server.Address("folder", Attribute(albums[0], "id")))
                     .Select("/*/s:directory/s:child");
    EXPECT_EQ(Values(songs, "title"), (std::vector<std::string> { "First Song", "Loose Track" }));
    EXPECT_EQ(Values(songs, "track"), (std::vector<std::string> { "1", "0" }));
    for (const auto& song : songs) {
        EXPECT_FALSE(song.HasAttribute("year"));
        EXPECT_FALSE(song.HasAttribute("genre"));
        EXPECT_EQ(Attribute(song, "size"), std::to_string(fs::file_size(sample)));
    }
}

TEST(FolderLibrary, AFileThatIsNoMp3KeepsTheServerFromStarting)
{
    TemporaryFolder folder;
    fs::create_directories(folder.Path() / "Artist" / "Album");
    std::ofstream(folder.Path() / "Artist" / "Album" / "01 Noise.mp3") << "no frames here";
    // A .mp3 file holding no audio frames makes the server constructor throw Failure.
    EXPECT_THROW(fixtures::TestServer(With([&](auto& o) { o.library = folder.Path(); })), Failure);
}

} // namespace
