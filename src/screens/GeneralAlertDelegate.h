#pragma once

#include "platform/ui/UIAlertView.h"
#include "screens/AlertKind.h"

#include <memory>
#include <string>

class AppDelegate;

// The delegate of the program's messages and questions: gives the alert the program's look and,
// for the two questions, acts on the tapped button. Main thread.
class GeneralAlertDelegate : public platform::UIAlertViewDelegate {
    CALYXO_OBJECT
public:
    // Acts on no tap (kind None, no controller).
    GeneralAlertDelegate() = default;
    // app must be owned by a shared pointer; the delegate does not keep it alive.
    GeneralAlertDelegate(AppDelegate& app, AlertKind kind);

    void willPresentAlertView(const platform::Ref<platform::UIAlertView>& alertView) override;
    // Certificate question: the accept button trusts certificateText for certificateHost from
    // now on (kept in the trusted list and saved at once). Clear-queue question: the confirm
    // button empties the play queue. Buttons are told apart by their titles folded to lower
    // case. A failure here is dropped; what was done before it stays done.
    void clickedButtonAtIndex(
        const platform::Ref<platform::UIAlertView>& alertView, int buttonIndex) override;

    std::weak_ptr<AppDelegate> app;
    std::string certificateHost; // the host whose certificate was refused
    std::string certificateText; // the refused certificate's text form
    AlertKind kind = AlertKind::None;

private:
    void ClearQueueConfirmed(AppDelegate& controller);
};
