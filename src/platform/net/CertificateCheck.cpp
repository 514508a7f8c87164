/*
 * Decides, inside the TLS handshake, whether a server certificate is accepted.
 * DecideServerCertificate takes the leaf from the handshake's store context. ChainErrorsOf
 * verifies the leaf again against a newly acquired trust store, using the server's own
 * certificates as intermediates, and with revocation checking on it reads a stapled OCSP answer.
 * NamesHost matches the leaf against the host name or IP literal. The findings become PolicyErrors
 * flags: with no callbacks only a flag-free certificate passes, otherwise the DER-encoded leaf and
 * chain go to every callback and all of them must accept. The small deleter structs let unique_ptr
 * free the OpenSSL objects on every early return.
 */
#include "platform/net/CertificateCheck.h"

#include <openssl/ocsp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <memory>

namespace platform::net_detail {

namespace {

    struct StoreRelease {
        void operator()(X509_STORE* store) const { X509_STORE_free(store); }
    };
    struct StoreContextRelease {
        void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
    };
    struct OcspResponseRelease {
        void operator()(OCSP_RESPONSE* response) const { OCSP_RESPONSE_free(response); }
    };
    struct OcspBasicRelease {
        void operator()(OCSP_BASICRESP* response) const { OCSP_BASICRESP_free(response); }
    };
    struct OcspIdRelease {
        void operator()(OCSP_CERTID* id) const { OCSP_CERTID_free(id); }
    };

    CertificateBytes DerOf(X509* certificate)
    {
        // The first call with no output buffer only measures the encoding; the second writes it
        // into the sized vector. A failed encoding gives an empty vector.
        int length = i2d_X509(certificate, nullptr);
        if (length <= 0)
            return {};
        CertificateBytes bytes(static_cast<std::size_t>(length));
        unsigned char* out = bytes.data();
        i2d_X509(certificate, &out);
        return bytes;
    }

    bool IsIpLiteral(const std::string& host)
    {
        // Sixteen bytes fits an IPv6 address; the parsed address is thrown away, because inet_pton
        // serves only as a test of form.
        unsigned char address[16];
        return inet_pton(AF_INET, host.c_str(), address) == 1
            || inet_pton(AF_INET6, host.c_str(), address) == 1;
    }

    bool NamesHost(X509* leaf, std::string host)
    {
        // A URL host such as "[::1]" becomes "::1", so a bracketed IPv6 literal is still
        // recognised as an address.
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        // An address is matched against the certificate's IP entries; anything else goes to the
        // host-name check, with flags 0 leaving OpenSSL's default matching.
        if (IsIpLiteral(host))
            return X509_check_ip_asc(leaf, host.c_str(), 0) == 1;
        return X509_check_host(leaf, host.data(), host.size(), 0, nullptr) == 1;
    }

    // A stapled OCSP answer for the leaf that says revoked. No stapled answer, or one that says
    // nothing about the leaf, is not a revocation.
    bool StapledStatusSaysRevoked(X509_STORE_CTX* presented, X509* leaf, X509* issuer)
    {
        // libssl stores its SSL handle in the store context during a handshake; a context without
        // one has no stapled answer to read.
        auto* ssl = static_cast<SSL*>(
            X509_STORE_CTX_get_ex_data(presented, SSL_get_ex_data_X509_STORE_CTX_idx()));
        if (!ssl)
            return false;
        const unsigned char* stapled = nullptr;
        // Returns the stapled answer's length and points stapled at its DER bytes; d2i then
        // advances that pointer as it parses.
        long length = SSL_get_tlsext_status_ocsp_resp(ssl, &stapled);
        if (length <= 0 || !stapled)
            return false;
        std::unique_ptr<OCSP_RESPONSE, OcspResponseRelease> response(
            d2i_OCSP_RESPONSE(nullptr, &stapled, length));
        if (!response || OCSP_response_status(response.get()) != OCSP_RESPONSE_STATUS_SUCCESSFUL)
            return false;
        std::unique_ptr<OCSP_BASICRESP, OcspBasicRelease> basic(
            OCSP_response_get1_basic(response.get()));
        // Builds the identifier of the leaf under this issuer, so the lookup below finds only an
        // entry about this exact certificate.
        std::unique_ptr<OCSP_CERTID, OcspIdRelease> id(OCSP_cert_to_id(nullptr, leaf, issuer));
        if (!basic || !id)
            return false;
        // A lookup that fails, meaning the response has no entry for the leaf, counts as not
        // revoked.
        int status = -1;
        if (OCSP_resp_find_status(
                basic.get(), id.get(), &status, nullptr, nullptr, nullptr, nullptr)
            != 1)
            return false;
        return status == V_OCSP_CERTSTATUS_REVOKED;
    }

    PolicyErrors ChainErrorsOf(
        X509_STORE_CTX* presented, X509* leaf, const ConnectionSettings& settings)
    {
        // Each check takes its own reference to the store, released by the deleter. A throw from
        // AcquireTrustStore reaches the try in DecideServerCertificate.
        std::unique_ptr<X509_STORE, StoreRelease> roots(AcquireTrustStore());
        std::unique_ptr<X509_STORE_CTX, StoreContextRelease> check(X509_STORE_CTX_new());
        // The leaf is the target, and the certificates the server sent serve as untrusted
        // intermediates.
        if (!check
            || X509_STORE_CTX_init(
                   check.get(), roots.get(), leaf, X509_STORE_CTX_get0_untrusted(presented))
                != 1)
            return PolicyErrors::ChainErrors;
        // Sets the server purpose, so a chain whose certificates are not meant for TLS servers
        // fails verification.
        X509_STORE_CTX_set_purpose(check.get(), X509_PURPOSE_SSL_SERVER);
        if (X509_verify_cert(check.get()) != 1)
            return PolicyErrors::ChainErrors;
        if (settings.checkRevocation) {
            STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(check.get());
            // In the verified chain the issuer sits at index 1. A one-element chain is a
            // self-signed root, so the leaf stands as its own issuer.
            X509* issuer = sk_X509_num(chain) > 1 ? sk_X509_value(chain, 1) : leaf;
            if (StapledStatusSaysRevoked(presented, leaf, issuer))
                return PolicyErrors::ChainErrors;
        }
        return PolicyErrors::None;
    }

} // namespace

bool DecideServerCertificate(X509_STORE_CTX* presented, const HttpRequest& sender,
    const std::string& host, const ConnectionSettings& settings) noexcept
{
    try {
        X509* leaf = X509_STORE_CTX_get0_cert(presented);
        if (!leaf)
            return false;
        PolicyErrors errors = ChainErrorsOf(presented, leaf, settings);
        // The name is checked even after a chain error, so a callback may see both flags at once.
        if (!NamesHost(leaf, host))
            errors = errors | PolicyErrors::NameMismatch;
        // With no callbacks only a certificate with no errors passes.
        if (settings.callbacks.empty())
            return errors == PolicyErrors::None;

        CertificateBytes certificate = DerOf(leaf);
        std::vector<CertificateBytes> chain;
        // The server's certificates are passed in the order it sent them; with no such stack the
        // chain is the leaf alone.
        if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(presented)) {
            for (int i = 0; i < sk_X509_num(sent); ++i)
                chain.push_back(DerOf(sk_X509_value(sent, i)));
        } else {
            chain.push_back(certificate);
        }
        // Starts true and is ANDed with each answer, so a single refusal decides the outcome while
        // the remaining callbacks still run.
        bool accepted = true;
        for (const auto& callback : settings.callbacks) {
            // Every callback hears of every handshake, even after one has refused.
            bool accepts = false;
            try {
                accepts = callback(sender, certificate, chain, errors);
            } catch (...) {
                // A failure cannot cross the TLS library; a callback that fails refuses.
                accepts = false;
            }
            accepted = accepted && accepts;
        }
        return accepted;
    } catch (...) {
        // Out of memory or an unreadable trust store: refuse rather than let it cross C frames.
        return false;
    }
}

} // namespace platform::net_detail
