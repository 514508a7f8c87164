/*
 * Covers three widgets. NSURL accepts only absolute addresses and reports their host. UIWebView
 * reports started, then finished or failed after the load call returns, with pages fetched through
 * a loader the test can replace. MPVolumeView follows OutputVolume in both directions.
 */
#include "platform/foundation/OutputVolume.h"
#include "platform/ui/MPVolumeView.h"
#include "platform/ui/NSURL.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

TEST(Addresses, OnlyAbsoluteAddressesMakeAnUrl)
{
    struct Case {
        const char* text;
        bool valid;
        const char* host;
    };
    // Expected hosts: the host of a bracketed IPv6 literal comes back without brackets, and a file
    // address has an empty host. An address without a scheme, with a space, empty, or whose scheme
    // starts with a digit gives no URL.
    const Case cases[] = {
        { "http://music.example:4040/rest/ping.view?u=me", true, "music.example" },
        { "https://user:secret@[::1]:443/", true, "::1" },
        { "file:///home/me/page.html", true, "" },
        { "music.example/rest", false, "" },
        { "http://bad address", false, "" },
        { "", false, "" },
        { "1http://x", false, "" },
    };
    for (const Case& c : cases) {
        auto url = NSURL::URLWithString(c.text);
        EXPECT_EQ(static_cast<bool>(url), c.valid) << c.text;
        if (url) {
            EXPECT_EQ(url->host(), c.host) << c.text;
        }
    }
}

TEST(WebViews, PagesLoadAfterTheCallWithStartedThenFinishedOrFailed)
{
    UITestDriver driver;
    std::vector<std::string> events;
    auto web = driver.Run([&] {
        auto w = std::make_shared<UIWebView>(CGRectMake(0, 20, 320, 460));
        w->AddLoadStartedHandler(
            [&](const std::shared_ptr<UIWebView>&) { events.push_back("started"); });
        w->AddLoadFinishedHandler([&](const std::shared_ptr<UIWebView>& v) {
            events.push_back("finished " + v->PageText());
        });
        w->AddLoadFailedHandler([&](const std::shared_ptr<UIWebView>&, const NSError& e) {
            events.push_back("failed " + e.localizedDescription());
        });
        // PageText drops the markup and the style contents, decodes the entity and collapses the
        // newline and spaces into one space, giving "Hello & welcome".
        w->loadHTMLString("<html><head><style>p {}</style></head><body><p>Hello &amp;\n  "
                          "welcome</p></body></html>",
            nullptr);
        // Handlers run after the load call returns, never from inside it.
        EXPECT_TRUE(events.empty()) << "not inside the load call";
        return Ref<UIWebView>(w);
    });
    ASSERT_TRUE(driver.WaitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1], "finished Hello & welcome");

    // Replaces how every UIWebView fetches addresses. A thrown Failure reaches the failed handler
    // with its message as the error's localizedDescription; the loader is reset to null at the
    // end.
    UIWebView::SetURLLoader([](const NSURL& url) -> std::string {
        if (url.host() == "down.example")
            throw Failure(FailureKind::Network, "no route to the server");
        // The returned page's text is just the host name.
        return "<b>" + url.host() + "</b>";
    });
    driver.Run([&] {
        web->loadRequest(
            NSURLRequest::requestWithURL(NSURL::URLWithString("http://page.example/")));
    });
    ASSERT_TRUE(driver.WaitFor([&] { return events.size() == 4; }));
    EXPECT_EQ(events[3], "finished page.example");
    driver.Run([&] {
        web->loadRequest(
            NSURLRequest::requestWithURL(NSURL::URLWithString("http://down.example/")));
    });
    ASSERT_TRUE(driver.WaitFor([&] { return events.size() == 6; }));
    EXPECT_EQ(events[5], "failed no route to the server");
    UIWebView::SetURLLoader(nullptr);
}

TEST(VolumeViews, TheSliderShowsAndSetsTheOutputVolume)
{
    UITestDriver driver;
    OutputVolume::Set(0.25f);
    auto volume = driver.Run([] { return Ref<MPVolumeView>(std::make_shared<MPVolumeView>()); });
    // The view reads the volume when it is created, so the value set beforehand shows.
    EXPECT_EQ(volume->value(), 0.25f);
    driver.Run([&] { volume->Drag(0.75f); });
    EXPECT_EQ(OutputVolume::Get(), 0.75f);
    OutputVolume::Set(0.5f); // changed elsewhere, on this thread
    // A change made outside the driver reaches the view later, so the test polls for it.
    EXPECT_TRUE(driver.WaitFor([&] { return volume->value() == 0.5f; }));
}

} // namespace
