/*
 * Manages modal alerts through two file-level variables: the one alert on screen and a queue of
 * alerts waiting behind it. show either presents an alert at once or appends it to the queue.
 * dismissWithClickedButtonIndex tells the delegate, takes the alert off screen and presents queued
 * alerts in order until one stays. Present lets the delegate hear willPresentAlertView, then
 * shortens the message to fit the screen, centres the alert and adds it to the key window. DropAll
 * empties both without telling any delegate.
 */
#include "platform/ui/UIAlertView.h"

#include "platform/foundation/Failure.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIThread.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <deque>

namespace platform {

namespace {

    constexpr CGFloat AlertWidth = 284;
    constexpr CGFloat AlertPadding = 16;
    constexpr CGFloat AlertButtonHeight = 44;
    // Room kept free above and below an alert; its backdrop reaches beyond its edges.
    constexpr CGFloat AlertScreenMargin = 20;
    // More code points than ever fit an alert; a longer message is cut before it is measured.
    constexpr std::size_t MaxMeasuredCodePoints = 4096;

    // Main thread.
    std::shared_ptr<UIAlertView> shownAlert;
    std::deque<std::shared_ptr<UIAlertView>> waitingAlerts;

} // namespace

const ClassInfo& UIAlertViewDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UIAlertViewDelegate, Object>("UIAlertViewDelegate").Register();
    return info;
}

void UIAlertViewDelegate::willPresentAlertView(const Ref<UIAlertView>&) { }
void UIAlertViewDelegate::clickedButtonAtIndex(const Ref<UIAlertView>&, int) { }

const ClassInfo& UIAlertView::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<UIAlertView, UIView>("UIAlertView").Register();
    return info;
}

UIAlertView::UIAlertView() { StartHidden(); }

UIAlertView::UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
    std::shared_ptr<UIAlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
    std::vector<std::string> otherButtonTitles)
    : alertTitle(std::move(title))
    , alertMessage(std::move(message))
    , alertDelegate(std::move(delegate))
{
    StartHidden();
    // With a cancel title, cancelIndex becomes 0 and that title is the first button; without one,
    // the other buttons start at 0 and cancelIndex stays -1.
    if (cancelButtonTitle) {
        cancelIndex = 0;
        buttons.push_back(std::move(*cancelButtonTitle));
    }
    for (auto& other : otherButtonTitles)
        buttons.push_back(std::move(other));
}

void UIAlertView::setTitle(std::optional<std::string> title)
{
    CALYXO_ASSERT_MAIN_THREAD();
    alertTitle = std::move(title);
    DisplayChanged();
}

void UIAlertView::setMessage(std::optional<std::string> message)
{
    CALYXO_ASSERT_MAIN_THREAD();
    alertMessage = std::move(message);
    DisplayChanged();
}

void UIAlertView::setDelegate(std::shared_ptr<UIAlertViewDelegate> delegate)
{
    CALYXO_ASSERT_MAIN_THREAD();
    alertDelegate = Ref<UIAlertViewDelegate>(std::move(delegate));
}

int UIAlertView::addButtonWithTitle(const std::string& title)
{
    CALYXO_ASSERT_MAIN_THREAD();
    buttons.push_back(title);
    DisplayChanged();
    // The new button's index is the last position, for example 2 when a cancel button and one
    // other existed before.
    return numberOfButtons() - 1;
}

std::string UIAlertView::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        throw Failure(FailureKind::ArgumentOutOfRange,
            "button " + std::to_string(index) + " of an alert with "
                + std::to_string(numberOfButtons()) + " buttons");
    return buttons[index];
}

// Only the alert on screen counts as visible; a shown alert still waiting in the queue does not.
bool UIAlertView::isVisible() const { return shownAlert.get() == this; }

void UIAlertView::show()
{
    CALYXO_ASSERT_MAIN_THREAD();
    auto self = SharedAs<UIAlertView>();
    // Checking both the screen and the queue keeps one alert from being in line twice.
    if (shownAlert == self
        || std::find(waitingAlerts.begin(), waitingAlerts.end(), self) != waitingAlerts.end())
        return;
    if (shownAlert) {
        waitingAlerts.push_back(self);
        return;
    }
    shownAlert = self;
    Present();
}

void UIAlertView::Present()
{
    // The delegate hears willPresentAlertView before anything is measured, so a title or message
    // it changes is the one laid out.
    Ref<UIAlertView> self(SharedAs<UIAlertView>());
    if (Ref<UIAlertViewDelegate> d = alertDelegate)
        uidetail::Dispatch("alert view delegate", [&] { d->willPresentAlertView(self); });
    // The delegate may have dismissed it already.
    if (shownAlert.get() != this)
        return;
    CGRect screen = UIScreen::mainScreen().bounds();
    // The margin comes off both top and bottom: a 480-tall screen leaves the alert at most 440.
    FitMessageOnScreen(screen.size.height - 2 * AlertScreenMargin);
    CGSize size = sizeThatFits(CGSizeMake(1, 1));
    // Centred on the screen: on a 320 by 480 screen an alert 284 wide and 200 tall gets origin
    // (18, 140).
    setFrame(CGRectMake((screen.size.width - size.width) / 2,
        (screen.size.height - size.height) / 2, size.width, size.height));
    setHidden(false);
    // Without a key window the alert is unhidden and counted as shown but sits in no window.
    if (auto window = UIWindow::keyWindow())
        window->addSubview(self.Shared());
}

void UIAlertView::dismissWithClickedButtonIndex(int index, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    auto self = SharedAs<UIAlertView>();
    // The delegate hears the click first, even for an alert that is only waiting or not shown at
    // all; a waiting one then just leaves the queue.
    if (Ref<UIAlertViewDelegate> d = alertDelegate)
        uidetail::Dispatch(
            "alert view delegate", [&] { d->clickedButtonAtIndex(Ref<UIAlertView>(self), index); });
    std::erase(waitingAlerts, self);
    if (shownAlert != self)
        return;
    removeFromSuperview();
    setHidden(true);
    shownAlert.reset();
    // A dismissed alert lets go of its delegate: some delegates are kept nowhere else, and this
    // is where they end.
    alertDelegate = nullptr;
    // A presented alert may be dismissed by its own delegate inside Present, leaving shownAlert
    // empty, so the loop keeps taking the next waiting alert until one stays or the queue runs
    // out.
    while (!shownAlert && !waitingAlerts.empty()) {
        shownAlert = waitingAlerts.front();
        waitingAlerts.pop_front();
        shownAlert->Present();
    }
}

void UIAlertView::FitMessageOnScreen(CGFloat maxHeight)
{
    if (!alertMessage || alertMessage->empty())
        return;
    // The stored message is replaced by its cut to MaxMeasuredCodePoints before any measuring, and
    // that cut is what the search shortens further.
    const std::string whole = CutToCodePoints(*alertMessage, MaxMeasuredCodePoints);
    alertMessage = whole;
    if (sizeThatFits(CGSizeMake(1, 1)).height <= maxHeight)
        return;
    // The longest cut that fits, found by halving: at least the ellipsis alone.
    std::size_t fits = 1;
    std::size_t tooLong = MaxMeasuredCodePoints + 1;
    // Halving keeps fits as a length taken to fit and tooLong as one known not to; with bounds 1
    // and 4097 the first try is 2049, and about twelve measurements bring them together.
    while (tooLong - fits > 1) {
        std::size_t middle = fits + (tooLong - fits) / 2;
        alertMessage = CutToCodePoints(whole, middle);
        if (sizeThatFits(CGSizeMake(1, 1)).height <= maxHeight)
            fits = middle;
        else
            tooLong = middle;
    }
    // Set again because the last trial inside the loop may have been a length that did not fit.
    alertMessage = CutToCodePoints(whole, fits);
}

CGSize UIAlertView::sizeThatFits(CGSize) const
{
    // Text wraps inside the alert's width less padding on both sides: 284 - 2 * 16 = 252.
    CGFloat textWidth = AlertWidth - 2 * AlertPadding;
    CGFloat height = AlertPadding;
    if (alertTitle && !alertTitle->empty())
        height += platform::sizeWithFont(*alertTitle, UIFont::boldSystemFontOfSize(17),
                      CGSizeMake(textWidth, UnboundedTextExtent * 2), UILineBreakModeWordWrap)
                      .height
            + 8;
    if (alertMessage && !alertMessage->empty())
        height += platform::sizeWithFont(*alertMessage, UIFont::systemFontOfSize(15),
                      CGSizeMake(textWidth, UnboundedTextExtent * 2), UILineBreakModeWordWrap)
                      .height
            + 8;
    // Two buttons sit side by side; more are stacked.
    int rows = numberOfButtons() == 2 ? 1 : numberOfButtons();
    // Two buttons share one row, while one, three or more take a row each and none take none;
    // three buttons add 3 * (44 + 6) + 8 = 158.
    height += rows * (AlertButtonHeight + 6) + AlertPadding / 2;
    return CGSizeMake(AlertWidth, height);
}

Ref<UIAlertView> UIAlertView::VisibleAlert() { return Ref<UIAlertView>(shownAlert); }

int UIAlertView::WaitingAlertCount() { return static_cast<int>(waitingAlerts.size()); }

void UIAlertView::DropAll()
{
    CALYXO_ASSERT_MAIN_THREAD();
    waitingAlerts.clear();
    // Moving the alert out empties shownAlert before its view leaves the window; unlike a click,
    // this neither hides the alert nor clears its delegate reference.
    if (auto shown = std::move(shownAlert))
        shown->removeFromSuperview();
}

} // namespace platform
