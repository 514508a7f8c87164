/*
 * Decides on each handshake whether a server certificate is accepted, and keeps the user's trusted
 * list. The installed callback forwards to the one shared instance. That instance accepts
 * certificates the platform trusts and otherwise looks for the host together with the
 * certificate's hex text in a copy of the list. A refusal is stored per host. TrustCertificate
 * appends an entry, saves the list and counts the decision as an acceptance.
 */
#include "core/CertificateTrust.h"

#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Url.h"

#include <algorithm>
#include <optional>

using namespace platform;

namespace {

// A pooled connection idle longer than this is closed rather than reused.
constexpr std::int64_t MaxIdleTimeMs = 1000;

} // namespace

std::string CertificateText(std::span<const std::uint8_t> der)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(der.size() * 2);
    for (std::uint8_t byte : der) {
        // The high half of the byte comes first, so byte 0x3C becomes "3C".
        text.push_back(Digits[byte >> 4]);
        text.push_back(Digits[byte & 0x0F]);
    }
    return text;
}

bool SameCertificateText(std::string_view a, std::string_view b)
{
    return platform::EqualsIgnoreAsciiCase(a, b);
}

bool AcceptsServerCertificate(std::span<const TrustedCertificate> trusted, std::string_view host,
    std::string_view certificateText, platform::PolicyErrors errors)
{
    // A handshake with no policy errors is accepted without consulting the list, so an empty list
    // still lets platform-trusted servers through.
    if (errors == platform::PolicyErrors::None)
        return true;
    return std::any_of(trusted.begin(), trusted.end(), [&](const TrustedCertificate& entry) {
        return entry.host == host && SameCertificateText(entry.certificate, certificateText);
    });
}

CertificateTrust& CertificateTrust::Shared()
{
    // Function-local, so it exists before the first handshake whatever the order of static
    // initialisation.
    static CertificateTrust& trust = *new CertificateTrust;
    return trust;
}

std::vector<TrustedCertificate> CertificateTrust::TrustedCertificates() const
{
    std::lock_guard guard(lock);
    return trusted;
}

void CertificateTrust::UpdateTrustedCertificates(
    const std::function<void(std::vector<TrustedCertificate>&)>& edit)
{
    std::lock_guard guard(lock);
    edit(trusted);
}

bool CertificateTrust::ValidateServerCertificate(const HttpRequest& sender,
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
        // The match runs on a copy of the list, so no lock is held while comparing. The host must
        // be exactly equal; the certificate text is compared without regard to letter case.
        if (AcceptsServerCertificate(TrustedCertificates(), *host, text, errors)) {
            certificateAccepted = true;
            return true;
        }
    } catch (...) {
        // An address without a host matches no entry; the certificate is refused below.
        DroppedFailure("a certificate's server address");
    }
    // A refusal is recorded only when the host was obtained; an address whose host lookup threw
    // leaves no record.
    if (host)
        refused.Record(*host, std::move(text));
    certificateAccepted = false;
    return false;
}

void CertificateTrust::InstallCertificateValidation()
{
    HttpConnectionManager::SetMaxIdleTime(MaxIdleTimeMs);
    HttpConnectionManager::SetCheckCertificateRevocationList(true);
    // The callback list is the process's: a second launch in one process must not add it again.
    static std::once_flag added;
    std::call_once(added, [] {
        HttpConnectionManager::AddServerCertificateValidationCallback(
            [](const HttpRequest& sender, const CertificateBytes& certificate,
                std::span<const CertificateBytes> chain, PolicyErrors errors) {
                // The callback captures nothing and reaches the instance through Shared(), which
                // is never destroyed.
                return Shared().ValidateServerCertificate(sender, certificate, chain, errors);
            });
    });
}

void CertificateTrust::TrustCertificate(const TrustedCertificate& entry)
{
    std::vector<TrustedCertificate> saved;
    UpdateTrustedCertificates([&](std::vector<TrustedCertificate>& list) {
        list.push_back(entry);
        // The copy is taken inside the edit, under the lock, and written to the file after the
        // lock is released, so saving never blocks a handshake.
        saved = list;
    });
    SaveTrustedCertificates(saved, TrustedCertificatesFile);
    certificateAccepted = true;
}
