/*
 * Checks HtmlElement, a row that opens a page in a web view on a screen of its own. SetUp installs
 * a URL loader that records each address and notes whether the network activity indicator was on
 * during the load. The loader fails for unreachable.test and otherwise returns a small page naming
 * the host; TearDown removes it. Open shows a one-row form, taps the row and waits for a page or
 * an error page, so each test starts from a loaded web view. Loads reads the list under the same
 * mutex the loader writes under.
 */
#include "InputFormFixture.h"

#include "forms/HtmlElement.h"
#include "platform/foundation/Failure.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"

#include <atomic>
#include <mutex>

using namespace platform;

namespace {

class HtmlElementTest : public InputFormFixture {
protected:
    void SetUp() override
    {
        InputFormFixture::SetUp();
        UIWebView::SetURLLoader([this](const NSURL& url) -> std::string {
            {
                std::lock_guard lock(loadsLock);
                loads.push_back(url.absoluteString());
            }
            // Read during the load, so a test can check that the indicator was on while fetching
            // and off afterwards.
            indicatorWhileLoading = UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
            if (url.host() == "unreachable.test")
                throw Failure(FailureKind::Network, "could not connect to <unreachable.test> & co");
            return "<html><body><p>Hello from " + url.host() + "</p></body></html>";
        });
    }
    void TearDown() override
    {
        UIWebView::SetURLLoader(nullptr);
        InputFormFixture::TearDown();
    }

    // Opens the page row and waits until the page has loaded or failed.
    std::shared_ptr<UIWebView> Open(const std::string& address)
    {
        element = std::make_shared<HtmlElement>("Help", address);
        Show({ element });
        TapRow(0);
        driver.Settle();
        std::shared_ptr<UIWebView> view = driver.Run([&] { return element->webView; });
        EXPECT_TRUE(view);
        if (view) {
            // Waits for loading to stop and for some page text, which covers both a loaded page
            // and the error page.
            EXPECT_TRUE(driver.WaitFor(
                [&] { return !view->isLoading() && !view->PageText().empty(); }));
        }
        return view;
    }

    std::vector<std::string> Loads()
    {
        std::lock_guard lock(loadsLock);
        return loads;
    }

    bool Indicator() { return UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible(); }

    std::shared_ptr<HtmlElement> element;
    std::mutex loadsLock;
    std::vector<std::string> loads;
    // Atomic because the loader writes it and the test thread reads it.
    std::atomic<bool> indicatorWhileLoading { false };
};

TEST_F(HtmlElementTest, TheRowOpensTheGivenPageOnAScreenOfItsOwn)
{
    std::shared_ptr<UIWebView> view = Open("https://help.test/form");
    ASSERT_TRUE(view);
    EXPECT_EQ(Loads(), (std::vector<std::string> { "https://help.test/form" }));
    EXPECT_EQ(driver.Run([&] { return view->PageText(); }), "Hello from help.test");
    EXPECT_TRUE(indicatorWhileLoading);
    EXPECT_FALSE(Indicator());

    Ref<UIViewController> screen = TopScreen();
    ASSERT_TRUE(screen.As<HtmlElement::WebViewController>());
    driver.Run([&] {
        EXPECT_EQ(screen->navigationItem()->title(), "Help");
        EXPECT_EQ(view->superview().Get(), screen->view().Get());
        // Made with the application frame; the screen's height then sizes it.
        CGRect application = UIScreen::mainScreen().applicationFrame();
        EXPECT_EQ(view->frame().origin, application.origin);
        EXPECT_EQ(view->frame().size.width, application.size.width);
        EXPECT_TRUE(view->scalesPageToFit());
        EXPECT_EQ(view->autoresizingMask(), 18u);
    });

    // Going back stops the page and lets go of the view.
    driver.PressBack(nav);
    driver.Settle();
    // The element drops its web view once its screen is gone.
    EXPECT_FALSE(driver.Run([&] { return element->webView; }));
    EXPECT_FALSE(Indicator());
}

TEST_F(HtmlElementTest, AFailedLoadShowsTheErrorPageWithTheDescriptionAsText)
{
    std::shared_ptr<UIWebView> view = Open("http://unreachable.test/");
    ASSERT_TRUE(view);
    std::string page = driver.Run([&] { return view->PageText(); });
    EXPECT_NE(page.find("could not connect to <unreachable.test> & co"), std::string::npos) << page;
    EXPECT_FALSE(Indicator());
    // ErrorPage escapes its description, so a literal tag never survives into the page.
    EXPECT_EQ(HtmlElement::ErrorPage("<b>x</b>").find("<b>"), std::string::npos);
}

// An address from a record or the user reaches no file, script or other scheme.
TEST_F(HtmlElementTest, OnlyWebAddressesAreLoaded)
{
    // None of these addresses is loaded. The page shown still has to mention http, and the empty
    // address is included as well.
    for (const char* address :
        { "file:///etc/passwd", "javascript:alert(1)", "ftp://files.test/a", "not an address", "" }) {
        SCOPED_TRACE(address);
        std::shared_ptr<UIWebView> view = Open(address);
        ASSERT_TRUE(view);
        EXPECT_NE(driver.Run([&] { return view->PageText(); }).find("http"), std::string::npos);
        EXPECT_FALSE(Indicator());
        // Closes the screen so the next Open starts from a fresh form.
        Dismiss();
    }
    EXPECT_TRUE(Loads().empty());
}

TEST_F(HtmlElementTest, TheRowIsADisclosureRowWithTheCaption)
{
    element = std::make_shared<HtmlElement>("Help", "https://help.test/");
    Show({ element });
    Ref<UITableViewCell> cell = Cell(0);
    driver.Run([&] {
        EXPECT_EQ(cell->textLabel()->text(), "Help");
        EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
        EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyleBlue);
        EXPECT_EQ(cell->reuseIdentifier(), std::string(HtmlElement::CellKey));
        // A page row has no summary text.
        EXPECT_EQ(element->SummaryText(), "");
    });
}

} // namespace
