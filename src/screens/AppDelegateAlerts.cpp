// The alerts that core and playback raise without a screen of their own: the certificate question
// and the stop for tracks that could not be fetched.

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

void AppDelegate::ShowCertificateAlert(const std::string& serverAddress)
{
    std::string host = HostOf(serverAddress);
    RunLoop::Main().PostAndWait([&] {
        std::optional<std::string> refused
            = CertificateTrust::Shared().refusedCertificates().For(host);
        auto delegate
            = std::make_shared<GeneralAlertDelegate>(*this, AlertKind::CertificateQuestion);
        delegate->certificateHost = host;
        delegate->certificateText = refused.value_or(std::string());
        certificateAlertDelegate = delegate;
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

void AppDelegate::ShowFetchFailedAlert()
{
    auto alert
        = std::make_shared<UIAlertView>(std::string(AlertTitle), std::string(NoAnswerMessage),
            std::make_shared<GeneralAlertDelegate>(*this, AlertKind::GeneralFailure),
            std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
}
