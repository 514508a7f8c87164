/*
 * Tests cover fetching, image scaling and the reflection view, against the fixture server and a
 * loopback server. FetchCoverImageTest's SetUp finds a real cover id by reading an index reply and
 * then a folder reply. It points a CoverSource at the fixture server, with a cache folder inside a
 * temporary folder. The tests then count the server's cover attempts to tell a cache hit from a
 * download. The scaling and reflection tests draw a two-band image, so that orientation can be
 * read back from pixel colours.
 */
#include "screens/CoverArt.h"

#include "core/DocumentsLayout.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TemporaryFolder.h"
#include "fixtures/TestServer.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/testing/UITestDriver.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Returns capture group 1 of the first match, or an empty string when nothing matches, so the
// pattern must hold one group; callers treat the empty result as a failed lookup.
std::string FirstMatch(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern)))
        return {};
    return match[1];
}

// The reply body, read under the same XmlReplyLimitBytes cap that XML replies use.
std::string Body(const std::string& address)
{
    return LoadBody(HttpRequest(address), XmlReplyLimitBytes);
}

// A missing folder gives an empty set rather than an error, so tests can assert that nothing was
// created at all.
std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

void WriteText(const fs::path& path, const std::string& text)
{
    // Binary mode writes the bytes exactly as given, with no newline translation.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Keeps the low 24 bits so colour checks ignore alpha, e.g. 0xFFFF0000 becomes 0xFF0000; alpha is
// checked on its own by shifting right 24.
std::uint32_t Rgb(std::uint32_t pixel) { return pixel & 0xFFFFFFu; }

} // namespace

// Covers fetched from the fixture server into a private cache folder.
class FetchCoverImageTest : public testing::Test {
protected:
    // The order matters: the artist id comes from the index reply, and the folder reply for that
    // artist then gives the cover id. Either ASSERT ends the test before it runs.
    void SetUp() override
    {
        source.account = { server.BaseUrl(), server.Options().user, server.EncodedPassword() };
        source.cacheFolder = scratch / CoverCacheFolder;
        const std::string artist
            = FirstMatch(Body(server.Address("index")), R"(artist id="([^"]+)\")");
        ASSERT_FALSE(artist.empty());
        coverId = FirstMatch(Body(server.Address("folder", artist)), R"(coverArt="([^"]+)\")");
        ASSERT_FALSE(coverId.empty());
    }

    // Attempts the fixture server logged for its cover operation; tests compare it with a running
    // count, which starts at 0 after SetUp.
    int CoverRequests() const { return fixtures::Attempts(server, "cover"); }

    fixtures::TestServer server;
    fixtures::TemporaryFolder folder { "calyxo-cover" };
    // Initialised from folder, which must therefore stay declared above it; otherwise Path() would
    // be read from an object not yet built.
    fs::path scratch = folder.Path();
    CoverSource source;
    std::string coverId;
};

TEST_F(FetchCoverImageTest, CoverIdWithoutTextMakesNoRequest)
{
    source.caching = true;
    // Empty and whitespace-only ids: with the default flag set, the result is the bundled
    // NoCoverImage (matched by width); without it, the result is null.
    for (const char* id : { "", " ", "\t\n " }) {
        SCOPED_TRACE(testing::Message() << '"' << id << '"');
        const UIImageRef shown = FetchCoverImage(source, id, true);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->size().width, UIImage::imageNamed(NoCoverImage)->size().width);
        EXPECT_FALSE(FetchCoverImage(source, id, false));
    }
    EXPECT_EQ(CoverRequests(), 0);
}

TEST_F(FetchCoverImageTest, CachedCoverIsNotFetchedAgain)
{
    source.caching = true;
    const UIImageRef first = FetchCoverImage(source, coverId);
    ASSERT_TRUE(first);
    EXPECT_EQ(CoverRequests(), 1);
    // A successful cached fetch leaves exactly one file in the cache, named by the cover id.
    EXPECT_EQ(FilesIn(source.cacheFolder), std::set<std::string> { coverId });

    const UIImageRef second = FetchCoverImage(source, coverId);
    ASSERT_TRUE(second);
    // The second fetch is served from that file, so the server count stays at 1.
    EXPECT_EQ(CoverRequests(), 1);
    EXPECT_EQ(second->size().width, first->size().width);
    EXPECT_EQ(second->size().height, first->size().height);
}

TEST_F(FetchCoverImageTest, WithoutCachingEveryFetchDownloadsAndOnlyTheScratchFileStays)
{
    source.caching = false;
    for (int fetch = 1; fetch <= 2; ++fetch) {
        EXPECT_TRUE(FetchCoverImage(source, coverId));
        EXPECT_EQ(CoverRequests(), fetch);
    }
    // With caching off, each fetch downloads again, and only CoverScratchFile remains in the cache
    // folder.
    EXPECT_EQ(FilesIn(source.cacheFolder), std::set<std::string> { std::string(CoverScratchFile) });
}

TEST_F(FetchCoverImageTest, ReplyThatIsNoImageIsNeverCached)
{
    source.caching = true;
    // This switch makes the server answer cover requests with something that is not an image;
    // Release at the end of the test restores normal replies.
    server.Set("cover-not-image=1");
    EXPECT_FALSE(FetchCoverImage(source, coverId, false));
    const UIImageRef shown = FetchCoverImage(source, coverId, true);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size().width, UIImage::imageNamed(NoCoverImage)->size().width);
    // Both failed fetches went to the server, because a reply that is no image leaves nothing in
    // the cache to reuse.
    EXPECT_EQ(CoverRequests(), 2);
    EXPECT_TRUE(FilesIn(source.cacheFolder).empty());

    // Once the server answers with the image it is fetched and kept.
    server.Release();
    EXPECT_TRUE(FetchCoverImage(source, coverId));
    EXPECT_EQ(CoverRequests(), 3);
    EXPECT_EQ(FilesIn(source.cacheFolder), std::set<std::string> { coverId });
}

TEST_F(FetchCoverImageTest, CorruptCachedCoverIsReplaced)
{
    source.caching = true;
    fs::create_directories(source.cacheFolder);
    // A file already holding the cover id's name but not an image must not count as a cache hit.
    WriteText(source.cacheFolder / coverId, "not a picture");
    EXPECT_TRUE(FetchCoverImage(source, coverId));
    EXPECT_EQ(CoverRequests(), 1);
    // The download overwrote the corrupt file with a readable image.
    EXPECT_TRUE(UIImage::imageWithContentsOfFile(source.cacheFolder / coverId));
}

TEST_F(FetchCoverImageTest, IdThatCannotNameAFileIsNeverStored)
{
    source.caching = true;
    // Ids that are path parts or contain separators. Each still costs one request, which makes 5,
    // but none may create a file in the cache or outside it.
    for (const char* id : { "..", ".", "../escaped", "a/b", "a\\b" }) {
        SCOPED_TRACE(id);
        // The server knows none of these, so its reply is no image either way.
        EXPECT_FALSE(FetchCoverImage(source, id));
    }
    EXPECT_EQ(CoverRequests(), 5);
    EXPECT_TRUE(FilesIn(source.cacheFolder).empty());
    EXPECT_FALSE(fs::exists(scratch / "escaped"));
}

TEST_F(FetchCoverImageTest, UnreachableServerGivesTheDefault)
{
    source.caching = true;
    // A loopback address on which the test expects no server, so the fetch fails at connection
    // time.
    source.account.serverAddress = "http://127.0.0.1:1";
    EXPECT_FALSE(FetchCoverImage(source, coverId));
    EXPECT_TRUE(FetchCoverImage(source, coverId, true));
    EXPECT_TRUE(FilesIn(source.cacheFolder).empty());
}

// A body over the cover limit fails like any other failed fetch and leaves nothing behind; the
// request asks for its connection to be closed.
TEST(FetchCoverImageLimits, OversizedBodyFailsAndWritesNothing)
{
    nettest::LoopbackServer http;
    http.Serve("/rest/getCoverArt.view",
        nettest::Resource(std::make_shared<const std::string>(CoverLimitBytes + 1024 * 1024, 'x')));
    fixtures::TemporaryFolder scratch("calyxo-cover");
    // Aggregate order: account (address, user, password text), then cache folder, then caching on.
    CoverSource source { { http.Url(""), "tester", "enc:00" }, scratch / CoverCacheFolder, true };

    EXPECT_FALSE(FetchCoverImage(source, "c1"));
    EXPECT_EQ(http.Requests(), 1);
    EXPECT_EQ(http.LastConnectionHeader(), "close");
    EXPECT_TRUE(FilesIn(source.cacheFolder).empty());
}

namespace {

// 500 × 300 with a red top half and a blue bottom half, drawn top down.
UIImageRef Bands()
{
    // Rows are counted from the top: y 0–149 is red and y 150–299 is blue.
    UIGraphicsBeginImageContext(CGSizeMake(500, 300));
    const CGContextRef context = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 500, 150));
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 150, 500, 150));
    UIImageRef image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

} // namespace

TEST(ScaleImage, StretchesToTheSizeWithTheTopKeptOnTop)
{
    const UIImageRef bands = Bands();
    ASSERT_EQ(Rgb(bands->CGImage()->PixelAt(250, 10)), 0xFF0000u);
    struct Case {
        double width, height;
        std::size_t pixelsWide, pixelsHigh;
    };
    for (const Case& c : { Case { 74, 74, 74, 74 }, Case { 320, 320, 320, 320 },
             Case { 74.9, 20.5, 74, 20 }, Case { 1, 1000, 1, 1000 } }) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const UIImageRef scaled = ScaleImage(bands, c.width, c.height);
        ASSERT_TRUE(scaled);
        const CGImageRef bitmap = scaled->CGImage();
        ASSERT_EQ(CGImageGetWidth(bitmap), c.pixelsWide);
        ASSERT_EQ(CGImageGetHeight(bitmap), c.pixelsHigh);
        const std::size_t x = c.pixelsWide / 2;
        EXPECT_EQ(Rgb(bitmap->PixelAt(x, 0)), 0xFF0000u);
        EXPECT_EQ(Rgb(bitmap->PixelAt(x, c.pixelsHigh / 4)), 0xFF0000u);
        EXPECT_EQ(Rgb(bitmap->PixelAt(x, c.pixelsHigh * 3 / 4)), 0x0000FFu);
        EXPECT_EQ(Rgb(bitmap->PixelAt(x, c.pixelsHigh - 1)), 0x0000FFu);
        // The scaled bitmap stays fully opaque at its top row.
        EXPECT_EQ(bitmap->PixelAt(x, 0) >> 24, 0xFFu);
    }
}

TEST(ScaleImage, NothingOrAnUnusableSizeGivesNothing)
{
    EXPECT_FALSE(ScaleImage({}, 74, 74));
    const UIImageRef bands = Bands();
    // Zero, a size under one pixel, a negative size, an oversized one and NaN are each tried as
    // the width and then as the height.
    for (double side : { 0.0, 0.5, -3.0, 1e12, std::nan("") }) {
        SCOPED_TRACE(side);
        EXPECT_FALSE(ScaleImage(bands, side, 74));
        EXPECT_FALSE(ScaleImage(bands, 74, side));
    }
}

TEST(ShowReflection, MirrorsTheUnscaledImageAndReleasesThePreviousOne)
{
    UITestDriver driver;
    // The view is created and changed inside the driver's Run.
    driver.Run([] {
        const auto view
            = Ref<UIImageView>(std::make_shared<UIImageView>(CGRectMake(0, 380, 320, 60)));
        const UIImageRef first = Bands();
        ShowReflection(view, first);
        EXPECT_EQ(view->image().Get(), first.Get());
        // A vertical flip of scale (1, −1) is applied, with the image left unscaled at its full
        // 500-pixel width.
        EXPECT_EQ(view->transform(), CGAffineTransformMakeScale(1, -1));
        const UIImageRef second = Bands();
        ShowReflection(view, second);
        EXPECT_EQ(view->image().Get(), second.Get());
        // Showing a new image leaves the previous one with zero width, released by ShowReflection.
        EXPECT_EQ(first->size().width, 0);
        EXPECT_EQ(second->size().width, 500);
        EXPECT_EQ(view->transform(), CGAffineTransformMakeScale(1, -1));

        // Showing the same image again keeps it whole.
        ShowReflection(view, second);
        // Re-showing the current image must not release it.
        EXPECT_EQ(second->size().width, 500);
    });
}
