#pragma once

#include "forms/FormElement.h"
#include "platform/ui/NSError.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWebView.h"

#include <memory>
#include <optional>
#include <string>

// A row that opens a web page on a screen of its own. Only web addresses (http and https) are
// loaded; any other address shows the error page instead. Main thread.
class HtmlElement : public FormElement {
public:
    static constexpr std::string_view CellKey = "FormHtml";

    HtmlElement(std::optional<std::string> caption, std::string address);

    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    void OnRowSelected(DialogViewController& dialog,
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    using FormElement::Release;

    static void SetNetworkIndicator(bool on);
    static void OnPageLoadStarted();
    static void OnPageLoadFinished();
    void OnPageLoadFailed(const platform::NSError& error);

    // The page from the error-page format with the description filled in (as text, not markup).
    static std::string ErrorPage(const std::string& description);

    // The page's screen: stops the load and lets go of the web view when it goes away.
    class WebViewController : public platform::UIViewController {
        CALYXO_OBJECT
    public:
        explicit WebViewController(std::weak_ptr<HtmlElement> owner);
        void viewWillDisappear(bool animated) override;

    private:
        std::weak_ptr<HtmlElement> owner;
    };

    std::string Address;
    std::shared_ptr<platform::UIWebView> webView;
};
