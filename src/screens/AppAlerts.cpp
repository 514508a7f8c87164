/*
 * Builds the two alerts that list fetches raise without a screen of their own. The certificate
 * question takes the host from the server address, then, on the main thread, looks up the
 * certificate refused for that host, stores host and certificate in a GeneralAlertDelegate kept as
 * app.certificateAlertDelegate, and picks its buttons by whether such a certificate exists. The
 * server error alert shows the server's message, cut for display, with a single dismiss button.
 */
#include "screens/AppAlerts.h"

#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/Url.h"
#include "platform/ui/UIAlertView.h"
#include "screens/Alerts.h"
#include "screens/GeneralAlertDelegate.h"

#include <optional>

using namespace platform;

void ShowCertificateAlert(AppDelegate& app, const std::string& serverAddress)
{
    // Taken on the caller's thread, before anything is posted to the main thread.
    std::string host = HostOf(serverAddress);
    RunLoop::Main().PostAndWait([&] {
        std::optional<std::string> refused
            = CertificateTrust::Shared().refusedCertificates().For(host);
        auto delegate = std::make_shared<GeneralAlertDelegate>(app, AlertKind::CertificateQuestion);
        delegate->certificateHost = host;
        delegate->certificateText = refused.value_or(std::string());
        app.certificateAlertDelegate = delegate;
        // Without a certificate refused by this very host there is nothing to trust: offering
        // one refused elsewhere would trust it for the wrong server.
        std::string cancelPosition(refused ? CertificateAcceptTitle : CancelButtonTitle);
        std::vector<std::string> others;
        if (refused)
            others.emplace_back(CancelButtonTitle);
        auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
            Format(refused ? CertificateQuestionText : UntrustedCertificateText,
                std::vector<std::string> { host }),
            delegate, cancelPosition, others);
        alert->show();
    });
}

void ShowServerErrorAlert(AppDelegate& app, const std::string& message)
{
    // ServerTextForAlert cuts the message to MaxServerTextCodePoints code points before it is
    // shown.
    auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle), ServerTextForAlert(message),
        std::make_shared<GeneralAlertDelegate>(app, AlertKind::ServerError),
        std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}
