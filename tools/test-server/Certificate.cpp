/*
 * Builds the server's certificate and private key, either as a freshly generated self-signed
 * certificate for a host or by loading both from PEM files. SelfSigned fills in the X509 one step
 * at a time and passes each OpenSSL result through Check, so the first failing step throws a
 * Failure that names it. The generated key is placed in the certificate and also signs it.
 * FromFiles reads the certificate first and then the key, and throws for whichever one is missing.
 */
#include "Certificate.h"

#include "platform/foundation/Failure.h"

#include <arpa/inet.h>
#include <cstdio>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace testserver {

using platform::Failure;
using platform::FailureKind;

namespace {

    // OpenSSL signals failure with zero or a negative value. Callers also pass a pointer test
    // converted to int, so a null pointer becomes 0 and throws.
    void Check(int ok, const char* what)
    {
        if (ok <= 0)
            throw Failure(
                FailureKind::General, std::string("making the certificate failed at ") + what);
    }

    // A host that parses as either an IPv4 or an IPv6 address counts as an IP. The 16-byte buffer
    // is large enough for either form, and its contents are discarded.
    bool IsIpAddress(const std::string& host)
    {
        unsigned char buffer[16];
        return inet_pton(AF_INET, host.c_str(), buffer) == 1
            || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
    }

} // namespace

Certificate Certificate::SelfSigned(const std::string& host)
{
    Certificate result;
    result.key.reset(EVP_EC_gen("P-256"));
    if (!result.key)
        throw Failure(FailureKind::General, "making the certificate's key failed");
    result.certificate.reset(X509_new());
    X509* x509 = result.certificate.get();
    Check(x509 != nullptr, "X509_new");
    // The value 2 means X.509 v3, which the subject alternative name extension below requires.
    Check(X509_set_version(x509, 2), "version");
    unsigned char serial[8];
    Check(RAND_bytes(serial, sizeof serial), "serial");
    // BN_bin2bn reads the bytes big-endian, so serial[0] is the most significant byte.
    serial[0] &= 0x7F; // a positive serial
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    Check(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x509)) != nullptr,
        "serial");
    BN_free(number);
    // The certificate becomes valid an hour in the past. The 365L keeps the one-year product in
    // long arithmetic.
    Check(X509_gmtime_adj(X509_getm_notBefore(x509), -3600) != nullptr, "validity");
    Check(X509_gmtime_adj(X509_getm_notAfter(x509), 365L * 24 * 3600) != nullptr, "validity");
    Check(X509_set_pubkey(x509, result.key.get()), "public key");
    X509_NAME* name = X509_get_subject_name(x509);
    Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
              reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1, 0),
        "subject");
    // Setting the issuer equal to the subject is what makes the certificate self-signed.
    Check(X509_set_issuer_name(x509, name), "issuer");
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    std::string alternative = (IsIpAddress(host) ? "IP:" : "DNS:") + host;
    X509_EXTENSION* extension
        = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, alternative.c_str());
    Check(extension != nullptr, "subject alternative name");
    int added = X509_add_ext(x509, extension, -1);
    // X509_add_ext stores its own copy, so the local extension is freed before the result is
    // checked. This way it is also released when the check throws.
    X509_EXTENSION_free(extension);
    Check(added, "subject alternative name");
    // Signing comes last because the signature covers every field set above.
    Check(X509_sign(x509, result.key.get(), EVP_sha256()), "signature");
    return result;
}

Certificate Certificate::FromFiles(const std::string& certificateFile, const std::string& keyFile)
{
    Certificate result;
    // A missing file and an unparsable file both leave the pointer null, and both end in the same
    // Io failure.
    if (FILE* file = std::fopen(certificateFile.c_str(), "r")) {
        result.certificate.reset(PEM_read_X509(file, nullptr, nullptr, nullptr));
        std::fclose(file);
    }
    if (!result.certificate)
        throw Failure(FailureKind::Io, "can't read a PEM certificate from " + certificateFile);
    if (FILE* file = std::fopen(keyFile.c_str(), "r")) {
        result.key.reset(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
        std::fclose(file);
    }
    if (!result.key)
        throw Failure(FailureKind::Io, "can't read a PEM private key from " + keyFile);
    return result;
}

} // namespace testserver
