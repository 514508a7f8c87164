// Trust in server certificates: the check of every secure connection and the accepted answer. The
// question put to the user is in src/screens/AppDelegateAlerts.cpp.

#include "core/AppDelegate.h"

#include "core/CertificateTrust.h"
#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/Url.h"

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
