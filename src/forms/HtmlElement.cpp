/*
 * Shows a web page for a form row: a tap builds a screen holding a fresh web view, shows it over
 * the dialog, then loads the address or, for a refused address, an error page. Load start and
 * finish only switch the application's network indicator; a failed load also turns it off and puts
 * the escaped error description into the web view. When the screen goes away it stops the load and
 * drops the element's web view, so later failure callbacks only touch the indicator.
 */
#include "forms/HtmlElement.h"

#include "forms/DialogViewController.h"
#include "forms/FormToolkit.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/UIColor.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

constexpr std::string_view ErrorPageFormat
    = "<html><body><h3>The page could not be shown</h3><p>{0}</p></body></html>";
constexpr const char* RefusedAddressDomain = "HtmlElement";
constexpr const char* RefusedAddressText = "Only web addresses (http or https) can be opened.";

// Example: a<b & "c" becomes a&lt;b &amp; &quot;c&quot;.
std::string EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The address as a web address, or nothing: a form's address comes from a record or the user,
// and must not reach files or scripts.
std::shared_ptr<NSURL> WebAddress(const std::string& address)
{
    // An address that does not parse or has no host is refused, whatever its scheme; the scheme
    // compares case-blind, so HTTPS is accepted too.
    std::shared_ptr<NSURL> url = NSURL::URLWithString(address);
    if (!url || url->host().empty())
        return nullptr;
    std::string scheme = AsciiToLower(url->scheme());
    return scheme == "http" || scheme == "https" ? url : nullptr;
}

const UIWebView::Handler& LoadStartedHandler()
{
    // Built on the first call and kept for the life of the program, so every web view is given
    // this same handler object.
    static const auto* handler
        = new UIWebView::Handler([](const std::shared_ptr<UIWebView>&) { HtmlElement::OnPageLoadStarted(); });
    return *handler;
}

const UIWebView::Handler& LoadFinishedHandler()
{
    static const auto* handler
        = new UIWebView::Handler([](const std::shared_ptr<UIWebView>&) { HtmlElement::OnPageLoadFinished(); });
    return *handler;
}

} // namespace

HtmlElement::HtmlElement(std::optional<std::string> caption, std::string address)
    : FormElement(std::move(caption))
    , Address(std::move(address))
{
}

std::shared_ptr<UITableViewCell> HtmlElement::MakeCell(const Ref<UITableView>& tableView)
{
    std::shared_ptr<UITableViewCell> cell = forms_detail::Dequeue(tableView, CellKey);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(CellKey));
        cell->setSelectionStyle(UITableViewCellSelectionStyleBlue);
    }
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    cell->textLabel()->setText(Caption);
    return cell;
}

void HtmlElement::OnRowSelected(DialogViewController& dialog, const Ref<UITableView>&, const NSIndexPath&)
{
    // shared_from_this requires the element to be owned by a shared pointer; the screen holds it
    // only weakly.
    auto self = std::static_pointer_cast<HtmlElement>(shared_from_this());
    auto screen = std::make_shared<WebViewController>(self);
    // Each tap replaces the element's web view with a new one, sized to the screen and following
    // its parent's size.
    webView = std::make_shared<UIWebView>(UIScreen::mainScreen().applicationFrame());
    webView->setBackgroundColor(UIColor::webViewBackgroundColor());
    webView->setScalesPageToFit(true);
    webView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    webView->AddLoadStartedHandler(LoadStartedHandler());
    webView->AddLoadFinishedHandler(LoadFinishedHandler());
    // The web view is owned by the element, so a strong capture here would keep the element and
    // its web view alive through each other.
    std::weak_ptr<HtmlElement> weak = self;
    webView->AddLoadFailedHandler([weak](const std::shared_ptr<UIWebView>&, const NSError& error) {
        if (auto element = weak.lock())
            element->OnPageLoadFailed(error);
    });
    screen->navigationItem()->setTitle(Caption);
    screen->view()->addSubview(webView);
    // The screen is shown before loading begins, so even a refused address ends on a visible error
    // page.
    dialog.ShowController(screen);

    if (std::shared_ptr<NSURL> url = WebAddress(Address))
        webView->loadRequest(NSURLRequest::requestWithURL(url));
    else
        OnPageLoadFailed(NSError(RefusedAddressDomain, 1, RefusedAddressText));
}

void HtmlElement::SetNetworkIndicator(bool on)
{
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(on);
}

void HtmlElement::OnPageLoadStarted() { SetNetworkIndicator(true); }

void HtmlElement::OnPageLoadFinished() { SetNetworkIndicator(false); }

void HtmlElement::OnPageLoadFailed(const NSError& error)
{
    // With no web view, after the screen has gone, only the indicator is turned off.
    SetNetworkIndicator(false);
    if (webView)
        webView->loadHTMLString(ErrorPage(error.localizedDescription()), nullptr);
}

std::string HtmlElement::ErrorPage(const std::string& description)
{
    // The description is escaped so that markup in an error message appears as text.
    return Format(ErrorPageFormat, { EscapeHtml(description) });
}

HtmlElement::WebViewController::WebViewController(std::weak_ptr<HtmlElement> owner)
    : owner(std::move(owner))
{
}

const ClassInfo& HtmlElement::WebViewController::StaticClass()
{
    // Registered once with the runtime under that class name, with no factory; the selector
    // binding routes viewWillDisappear: to the override.
    static const ClassInfo& info
        = ClassBuilder<WebViewController, UIViewController>("HtmlElement+WebViewController")
              .NoFactory()
              .Selector("viewWillDisappear:", &WebViewController::viewWillDisappear)
              .Register();
    return info;
}

void HtmlElement::WebViewController::viewWillDisappear(bool animated)
{
    // Runs the base behaviour first; if the element is already gone, only the indicator is
    // switched off.
    UIViewController::viewWillDisappear(animated);
    SetNetworkIndicator(false);
    auto element = owner.lock();
    if (element && element->webView) {
        element->webView->stopLoading();
        element->webView->removeFromSuperview();
        element->webView = nullptr;
    }
}
