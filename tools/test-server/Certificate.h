#pragma once

#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace testserver {

// A server certificate and its private key.
struct Certificate {
    std::unique_ptr<X509, decltype(&X509_free)> certificate { nullptr, X509_free };
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key { nullptr, EVP_PKEY_free };

    // A new self-signed certificate for host (a DNS name, or an IP address), valid from an hour
    // ago for a year, with a fresh key and serial: every start presents a different certificate.
    // Throws platform::Failure on an OpenSSL failure.
    static Certificate SelfSigned(const std::string& host);
    // Reads PEM files. Throws platform::Failure (Io) when either can't be read.
    static Certificate FromFiles(const std::string& certificateFile, const std::string& keyFile);
};

} // namespace testserver
