/*
 * Turns an HTML string, or a page fetched by the installed URL loader, into the plain text the
 * view shows, and reports each load to the registered handlers. Each load call increments
 * currentLoad and posts its work to the main run loop; later steps compare their own number with
 * currentLoad, so a newer load or stopLoading silences an older one. For a request the loader runs
 * on a pool thread, and the result is posted back to the main thread. There Finish or Fail updates
 * the state and calls the handlers.
 */
#include "platform/ui/UIWebView.h"

#include "platform/foundation/ThreadPool.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

#include <cctype>
#include <mutex>

namespace platform {

namespace {
    std::mutex loaderLock;
    // The lock keeps SetURLLoader's write and loadRequest's copy from overlapping.
    UIWebView::URLLoader urlLoader; // guarded by loaderLock
    constexpr const char* WebErrorDomain = "UIWebView";
}

const ClassInfo& UIWebView::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIWebView, UIView>("UIWebView").Register();
    return info;
}

UIWebView::UIWebView() = default;

UIWebView::UIWebView(CGRect frame)
    : UIView(frame)
{
}

void UIWebView::SetURLLoader(URLLoader loader)
{
    std::lock_guard lock(loaderLock);
    urlLoader = std::move(loader);
}

// Scans once, dropping tags and decoding a few entities, then collapses white space. For example
// "<p> a &amp;\n b </p>" scans to " a &\n b  " and comes out as "a & b".
std::string UIWebView::TextOfHtml(const std::string& html)
{
    std::string text;
    bool inTag = false;
    std::string tagName;
    bool skipping = false; // inside script or style
    for (size_t i = 0; i < html.size(); ++i) {
        char c = html[i];
        if (inTag) {
            // Each tag becomes one space, so "a<br>b" gives "a b". The collected name is
            // lower-cased before it is compared, so "<SCRIPT>" also starts skipping.
            if (c == '>') {
                inTag = false;
                std::string lower;
                for (char t : tagName)
                    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(t)));
                if (lower == "script" || lower == "style")
                    skipping = true;
                else if (lower == "/script" || lower == "/style")
                    skipping = false;
                text += ' ';
            } else if (!tagName.empty() && tagName.back() == ' ') {
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                tagName += ' ';
            } else {
                tagName += c;
            }
            continue;
        }
        if (c == '<') {
            inTag = true;
            tagName.clear();
            continue;
        }
        // Text between script or style tags is dropped, but tags are still read there, which is
        // how the closing tag ends the skip.
        if (skipping)
            continue;
        // Only the six listed entities are decoded; any other ampersand is kept as written. After
        // a match, i skips the rest of the entity, minus one for the loop's own increment.
        if (c == '&') {
            static const std::pair<const char*, char> entities[]
                = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' },
                      { "&#39;", '\'' }, { "&nbsp;", ' ' } };
            bool matched = false;
            for (const auto& [name, ch] : entities) {
                if (html.compare(i, std::char_traits<char>::length(name), name) == 0) {
                    text += ch;
                    i += std::char_traits<char>::length(name) - 1;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        text += c;
    }
    // Leading white space is dropped because collapsed is still empty. Each run of white space,
    // tabs and newlines included, becomes one space.
    std::string collapsed;
    for (char c : text) {
        bool space = std::isspace(static_cast<unsigned char>(c));
        if (space && (collapsed.empty() || collapsed.back() == ' '))
            continue;
        collapsed += space ? ' ' : c;
    }
    while (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    return collapsed;
}

void UIWebView::Begin()
{
    loading = true;
    auto self = SharedAs<UIWebView>();
    // The handlers are iterated over a copy, so a handler that adds another handler does not
    // disturb the loop; each call goes through Dispatch, which reports its failure.
    for (const Handler& h : std::vector(started))
        uidetail::Dispatch("web view load-started handler", [&] { h(self); });
}

void UIWebView::Finish(std::uint64_t load, const std::string& html)
{
    // A result from a load that is no longer current, after a newer load or stopLoading, is
    // dropped silently.
    if (load != currentLoad)
        return;
    loading = false;
    pageText = TextOfHtml(html);
    // Called after pageText is updated, so a redraw shows the new text.
    DisplayChanged();
    auto self = SharedAs<UIWebView>();
    for (const Handler& h : std::vector(finished))
        uidetail::Dispatch("web view load-finished handler", [&] { h(self); });
}

void UIWebView::Fail(std::uint64_t load, const NSError& error)
{
    if (load != currentLoad)
        return;
    loading = false;
    auto self = SharedAs<UIWebView>();
    for (const FailureHandler& h : std::vector(failed))
        uidetail::Dispatch("web view load-failed handler", [&] { h(self, error); });
}

void UIWebView::loadHTMLString(const std::string& html, const std::shared_ptr<NSURL>&)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Even an in-memory string is delivered later, from the run loop, so the handlers never run
    // inside this call.
    std::uint64_t load = ++currentLoad;
    std::weak_ptr<UIWebView> weak = SharedAs<UIWebView>();
    RunLoop::Main().Post([weak, load, html] {
        auto view = weak.lock();
        if (!view || view->currentLoad != load)
            return;
        view->Begin();
        // Both happen in one posted action, so load-started and load-finished arrive back to back.
        view->Finish(load, html);
    });
}

void UIWebView::loadRequest(const std::shared_ptr<NSURLRequest>& request)
{
    CALYXO_ASSERT_MAIN_THREAD();
    std::uint64_t load = ++currentLoad;
    std::weak_ptr<UIWebView> weak = SharedAs<UIWebView>();
    // The loader is copied now, so a later SetURLLoader affects only loads started after it.
    URLLoader loader;
    {
        std::lock_guard lock(loaderLock);
        loader = urlLoader;
    }
    // A null request gives no URL; the load then fails, after load-started has been sent.
    std::shared_ptr<NSURL> url = request ? request->URL() : nullptr;
    RunLoop::Main().Post([weak, load, loader, url] {
        auto view = weak.lock();
        if (!view || view->currentLoad != load)
            return;
        view->Begin();
        if (!url)
            return view->Fail(load, NSError(WebErrorDomain, 1, "the request names no address"));
        if (!loader)
            return view->Fail(load, NSError(WebErrorDomain, 2, "no page loader is installed"));
        // The fetch runs off the main thread; an exception derived from std::exception becomes the
        // error, carrying its what() text.
        ThreadPool::Run([weak, load, loader, url] {
            std::string page;
            std::optional<NSError> error;
            try {
                page = loader(*url);
            } catch (const std::exception& failure) {
                error = NSError(WebErrorDomain, 3, failure.what());
            }
            // Only the view's lifetime is checked here; Finish and Fail themselves drop the result
            // when the load is no longer current.
            RunLoop::Main().Post([weak, load, page = std::move(page), error] {
                auto view = weak.lock();
                if (!view)
                    return;
                if (error)
                    view->Fail(load, *error);
                else
                    view->Finish(load, page);
            });
        });
    });
}

// Incrementing currentLoad makes each step of earlier loads still in flight ignore itself, so no
// handler is called for them.
void UIWebView::stopLoading()
{
    CALYXO_ASSERT_MAIN_THREAD();
    ++currentLoad;
    loading = false;
}

} // namespace platform
