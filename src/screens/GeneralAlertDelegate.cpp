/*
 * Registers GeneralAlertDelegate with the runtime, mapping init, the will-present selector and the
 * button-tap selector onto its methods. It restyles every alert and acts on a tap according to
 * kind. Only the certificate question and the clear-queue question act on a tap; every other kind
 * returns at once.
 */
#include "screens/GeneralAlertDelegate.h"

#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Text.h"
#include "platform/runtime/ClassInfo.h"
#include "screens/Alerts.h"
#include "screens/RestyleAlert.h"

using namespace platform;

const ClassInfo& GeneralAlertDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<GeneralAlertDelegate, UIAlertViewDelegate>("GeneralAlertDelegate")
              .Selector("init", [](GeneralAlertDelegate&) {})
              .Selector("willPresentAlertView:", &GeneralAlertDelegate::willPresentAlertView)
              .Selector(
                  "alertView:clickedButtonAtIndex:", &GeneralAlertDelegate::clickedButtonAtIndex)
              .Register();
    return info;
}

// Only a weak reference is kept, and SharedAs requires app to be owned by a shared pointer
// already.
GeneralAlertDelegate::GeneralAlertDelegate(AppDelegate& app, AlertKind kind)
    : app(app.SharedAs<AppDelegate>())
    , kind(kind)
{
}

void GeneralAlertDelegate::willPresentAlertView(const Ref<UIAlertView>& alertView)
{
    RestyleAlert(alertView);
}

void GeneralAlertDelegate::clickedButtonAtIndex(const Ref<UIAlertView>& alertView, int buttonIndex)
{
    try {
        switch (kind) {
        case AlertKind::CertificateQuestion:
            // The tapped button's title is folded to lower case before the comparison, so the
            // position of the buttons does not matter.
            if (AsciiToLower(alertView->buttonTitleAtIndex(buttonIndex)) == CertificateAcceptKey)
                CertificateTrust::Shared().TrustCertificate(
                    TrustedCertificate { certificateHost, certificateText });
            return;
        case AlertKind::ClearQueueConfirmation:
            if (AsciiToLower(alertView->buttonTitleAtIndex(buttonIndex)) == ClearQueueConfirmKey) {
                // When the controller is already gone, the confirmation does nothing.
                if (auto controller = app.lock())
                    ClearQueueConfirmed(*controller);
            }
            return;
        case AlertKind::None:
        case AlertKind::GeneralFailure:
        case AlertKind::ServerError:
            return;
        }
    } catch (...) {
        // An answer that fails half-way keeps what it did; the alert goes away all
        // the same.
        DroppedFailure("an alert's answer");
    }
}

void GeneralAlertDelegate::ClearQueueConfirmed(AppDelegate& controller)
{
    controller.EmptyQueueTable();
}
