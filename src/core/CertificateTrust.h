#pragma once

#include "core/RefusedCertificates.h"
#include "core/TrustedCertificate.h"
#include "platform/net/HttpConnectionManager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text that identifies a server certificate: its DER bytes as the server sent them, two
// upper-case hexadecimal digits per byte, in byte order, no separators. Any thread.
std::string CertificateText(std::span<const std::uint8_t> der);

// Whether two text forms name the same certificate. Hexadecimal digits compare without regard
// to letter case, so a list saved with lower-case digits still matches.
bool SameCertificateText(std::string_view a, std::string_view b);

// The decision for one handshake. A certificate the platform's trust evaluation found no fault
// with is accepted; any other only when an entry names this very host (exact text, letter case
// included) together with this very certificate. Pure; any thread.
bool AcceptsServerCertificate(std::span<const TrustedCertificate> trusted, std::string_view host,
    std::string_view certificateText, platform::PolicyErrors errors);

// Trust in server certificates: the certificates the user chose to trust, the last decision, the
// refusals, and the program's check of every secure connection. One for the process, since the
// HTTP client's check is the process's; made on first use and never destroyed, as a request may
// still be under way at exit. Any thread.
class CertificateTrust {
public:
    static CertificateTrust& Shared();

    // A copy of the trusted list.
    std::vector<TrustedCertificate> TrustedCertificates() const;
    // Replaces the list under its lock; edit sees the list and may change it. Edit must not wait
    // for another thread.
    void UpdateTrustedCertificates(
        const std::function<void(std::vector<TrustedCertificate>&)>& edit);
    // Trusts a certificate for a host from now on: appended to the trusted list, the list saved
    // at once, and the last decision counted as an acceptance. Main thread.
    void TrustCertificate(const TrustedCertificate& entry);

    // Whether the last certificate decision was an acceptance: set by a trusted handshake and by
    // the user's acceptance, cleared by a refusal. It only tells the fetches to raise the
    // certificate question; every handshake is decided on its own.
    std::atomic<bool> certificateAccepted { false };
    // The certificate last refused for each host, which the question about that host offers to
    // trust.
    RefusedCertificates& refusedCertificates() { return refused; }

    // The check of every secure connection, on the request's thread: a certificate the platform
    // trusts is accepted; any other only when the trusted list holds an entry for the host of the
    // sender's address with this certificate's text form. A refusal is recorded for that host.
    // Quick and free of requests, as the HTTP client requires.
    bool ValidateServerCertificate(const platform::HttpRequest& sender,
        const platform::CertificateBytes& certificate,
        std::span<const platform::CertificateBytes> chain, platform::PolicyErrors errors);
    // The HTTP client's process-wide settings and the check above, added beside any callback
    // already set (once per process, however often it is called). At launch.
    void InstallCertificateValidation();

private:
    CertificateTrust() = default;

    mutable std::mutex lock;
    std::vector<TrustedCertificate> trusted; // guarded by lock
    RefusedCertificates refused;
};
