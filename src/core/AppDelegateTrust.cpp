// Trust in server certificates: the check of every secure connection, the question put to the
// user and the accepted answer.

#include "core/AppDelegate.h"

#include "core/CertificateTrust.h"
#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/Url.h"
#include "platform/ui/UIAlertView.h"
#include "screens/Alerts.h"
#include "screens/GeneralAlertDelegate.h"

#include <mutex>
#include <optional>

using namespace platform;

namespace {

// A pooled connection idle longer than this is closed rather than reused.
constexpr std::int64_t MaxIdleTimeMs = 1000;

} // namespace

RefusedCertificates& AppDelegate::refusedCertificates()
{
    // Function-local, so it exists before the first handshake whatever the order of static
    // initialisation; never destroyed, since a request may still be under way at exit.
    static RefusedCertificates& refused = *new RefusedCertificates;
    return refused;
}

bool AppDelegate::ValidateServerCertificate(const HttpRequest& sender,
    const CertificateBytes& certificate, std::span<const CertificateBytes>, PolicyErrors errors)
{
    if (errors == PolicyErrors::None) {
        certificateAccepted = true;
        return true;
    }
    std::string text = CertificateText(certificate);
    std::optional<std::string> host;
    try {
        host = HostOf(sender.Url());
        if (AcceptsServerCertificate(TrustedCertificates(), *host, text, errors)) {
            certificateAccepted = true;
            return true;
        }
    } catch (...) {
        // An address without a host matches no entry; the certificate is refused below.
    }
    if (host)
        refusedCertificates().Record(*host, std::move(text));
    certificateAccepted = false;
    return false;
}

void AppDelegate::InstallCertificateValidation()
{
    HttpConnectionManager::SetMaxIdleTime(MaxIdleTimeMs);
    HttpConnectionManager::SetCheckCertificateRevocationList(true);
    // The callback list is the process's: a second launch in one process must not add it again.
    static std::once_flag added;
    std::call_once(added, [] {
        HttpConnectionManager::AddServerCertificateValidationCallback(&ValidateServerCertificate);
    });
}

void AppDelegate::TrustCertificate(const TrustedCertificate& entry)
{
    std::vector<TrustedCertificate> saved;
    UpdateTrustedCertificates([&](std::vector<TrustedCertificate>& list) {
        list.push_back(entry);
        saved = list;
    });
    SaveTrustedCertificates(saved, TrustedCertificatesFile);
    certificateAccepted = true;
}

void AppDelegate::ShowCertificateAlert(const std::string& serverAddress)
{
    std::string host = HostOf(serverAddress);
    RunLoop::Main().PostAndWait([&] {
        std::optional<std::string> refused = refusedCertificates().For(host);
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
