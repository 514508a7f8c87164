#pragma once

#include "platform/ui/NSError.h"
#include "platform/ui/NSURL.h"
#include "platform/ui/UIView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UIWebView;

// Shows the text of a page: an HTML string, or what a URL loader the application installs
// answers (the toolkit has no HTTP client of its own). Loads are asynchronous: load-started,
// then load-finished or load-failed, on the main thread after the load call returned. Main
// thread only.
class UIWebView : public UIView {
    CALYXO_OBJECT
public:
    using Handler = std::function<void(const std::shared_ptr<UIWebView>& sender)>;
    using FailureHandler
        = std::function<void(const std::shared_ptr<UIWebView>& sender, const NSError& error)>;
    // Fetches the page at an address; runs on a pool thread; a failure it raises becomes
    // load-failed with the failure's text.
    using URLLoader = std::function<std::string(const NSURL& url)>;

    UIWebView();
    explicit UIWebView(CGRect frame);

    static void SetURLLoader(URLLoader loader);

    void loadHTMLString(const std::string& html, const std::shared_ptr<NSURL>& baseURL);
    // A request without an address, or no loader installed, fails the load.
    void loadRequest(const std::shared_ptr<NSURLRequest>& request);
    // The load under way reports nothing more.
    void stopLoading();
    bool isLoading() const { return loading; }
    bool scalesPageToFit() const { return scales; }
    void setScalesPageToFit(bool on) { scales = on; }

    // The page's text without markup, white space collapsed.
    const std::string& PageText() const { return pageText; }
    std::optional<std::string> DisplayedText() const override { return pageText; }

    void AddLoadStartedHandler(Handler handler) { started.push_back(std::move(handler)); }
    void AddLoadFinishedHandler(Handler handler) { finished.push_back(std::move(handler)); }
    void AddLoadFailedHandler(FailureHandler handler) { failed.push_back(std::move(handler)); }

    // Plain text of an HTML page (exposed for tests).
    static std::string TextOfHtml(const std::string& html);

private:
    void Begin();
    void Finish(std::uint64_t load, const std::string& html);
    void Fail(std::uint64_t load, const NSError& error);

    std::vector<Handler> started;
    std::vector<Handler> finished;
    std::vector<FailureHandler> failed;
    std::string pageText;
    bool loading = false;
    bool scales = false;
    std::uint64_t currentLoad = 0;
};

} // namespace platform
