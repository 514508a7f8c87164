#pragma once

#include "platform/runtime/Object.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UIAlertView;

// Told about an alert it is the delegate of.
class UIAlertViewDelegate : public virtual Object {
    CALYXO_OBJECT
public:
    // "willPresentAlertView:", just before the alert appears.
    virtual void willPresentAlertView(const Ref<UIAlertView>& alertView);
    // "alertView:clickedButtonAtIndex:", before the alert goes away.
    virtual void clickedButtonAtIndex(const Ref<UIAlertView>& alertView, int buttonIndex);
};

// A modal message with buttons. One alert is on screen at a time; alerts shown meanwhile wait
// in order. A shown alert is kept (with its delegate, held strongly from construction) until a
// button dismisses it, so the code that showed it may drop it at once. Main thread only.
class UIAlertView : public UIView {
    CALYXO_OBJECT
public:
    UIAlertView();
    // The cancel button, when given, is button 0; the other buttons follow in order.
    UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
        std::shared_ptr<UIAlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
        std::vector<std::string> otherButtonTitles);

    const std::optional<std::string>& title() const { return alertTitle; }
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& message() const { return alertMessage; }
    void setMessage(std::optional<std::string> message);
    const Ref<UIAlertViewDelegate>& delegate() const { return alertDelegate; }
    void setDelegate(std::shared_ptr<UIAlertViewDelegate> delegate);

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttons.size()); }
    // -1 without a cancel button.
    int cancelButtonIndex() const { return cancelIndex; }
    // An index outside the buttons is an argument-out-of-range failure.
    std::string buttonTitleAtIndex(int index) const;

    // Shows the alert now, or after the alerts before it. Showing a shown or waiting alert again
    // does nothing.
    void show();
    bool isVisible() const;
    // The delegate hears clickedButtonAtIndex, then the alert goes and the next one comes.
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The alert's natural size, whatever size asks.
    CGSize sizeThatFits(CGSize size) const override;
    std::optional<std::string> DisplayedText() const override { return alertTitle; }

    // The alert on screen now, and how many wait behind it.
    static Ref<UIAlertView> VisibleAlert();
    static int WaitingAlertCount();
    // The interface is going: the shown alert and every waiting one go without a click, and no
    // delegate hears of it. Main thread.
    static void DropAll();

private:
    void Present();
    // Cuts the message, ending in "…", until the alert is at most maxHeight tall, so its buttons
    // stay on screen.
    void FitMessageOnScreen(CGFloat maxHeight);

    std::optional<std::string> alertTitle;
    std::optional<std::string> alertMessage;
    Ref<UIAlertViewDelegate> alertDelegate;
    std::vector<std::string> buttons;
    int cancelIndex = -1;
};

} // namespace platform
