#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class HttpRequest;

// Problems the trust evaluation found with a server certificate; a set of flags.
enum class PolicyErrors : unsigned {
    None = 0,
    // The chain does not lead to a trusted root, a certificate in it is invalid (expired, bad
    // signature, ...), or, with revocation checking on, a stapled status says revoked.
    ChainErrors = 1u << 0,
    // The certificate names neither the host name nor the IP address that was asked for.
    NameMismatch = 1u << 1,
};

constexpr PolicyErrors operator|(PolicyErrors a, PolicyErrors b)
{
    return static_cast<PolicyErrors>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasPolicyError(PolicyErrors set, PolicyErrors error)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(error)) != 0;
}

// One certificate in DER encoding, as the server sent it.
using CertificateBytes = std::vector<std::uint8_t>;

// Decides whether a TLS connection may go on: (sender = the request being made, the server's
// leaf certificate, the chain the server presented with the leaf first, the policy errors).
// Called on the request's thread for every TLS handshake, also when the certificate is trusted
// (errors None). Returning false refuses the connection; the request then fails with a Trust
// failure. A throwing callback counts as a refusal. It runs while the HTTP library is locked for
// the whole process, so it must be quick and must not send requests itself.
using ServerCertificateValidationCallback
    = std::function<bool(const HttpRequest& sender, const CertificateBytes& certificate,
        std::span<const CertificateBytes> chain, PolicyErrors errors)>;

// Process-wide settings of every HTTP connection. All members are safe from any thread; a
// change applies to requests sent afterwards.
class HttpConnectionManager {
public:
    // Pooled connections idle longer than this are not reused. The connection library counts
    // idle time in whole real seconds, so the value is rounded up to whole seconds after the
    // clock's scale is applied (at least one second).
    static void SetMaxIdleTime(std::int64_t milliseconds);
    static std::int64_t MaxIdleTime();

    // On: a revocation status the server staples (OCSP) that says revoked is a chain error.
    // Missing revocation data is never an error. Off by default.
    static void SetCheckCertificateRevocationList(bool check);
    static bool CheckCertificateRevocationList();

    // Adds a callback; earlier ones stay. A connection is accepted only when every registered
    // callback accepts it. With none registered only an error-free certificate is accepted.
    static void AddServerCertificateValidationCallback(
        ServerCertificateValidationCallback callback);

    // Tests only: certificates of this PEM file are trusted as roots besides the system store.
    // An empty path removes it.
    static void SetExtraTrustedCertificatesFileForTests(const std::string& path);
    // Tests only: forgets every callback added, as a new process starts with none.
    static void RemoveServerCertificateValidationCallbacksForTests();
};

} // namespace platform
