#pragma once

// Private to src/platform/net: the decision on one server certificate.

#include "platform/net/ConnectionSettings.h"
#include "platform/net/HttpRequest.h"

#include <openssl/x509.h>

#include <string>

namespace platform::net_detail {

// Verifies the presented chain against the trust store, checks it names host (a name or an IP
// literal, brackets allowed), gathers the policy errors and asks the registered callbacks.
// Returns whether the connection may go on. Never throws: it runs inside the TLS library.
bool DecideServerCertificate(X509_STORE_CTX* presented, const HttpRequest& sender,
    const std::string& host, const ConnectionSettings& settings) noexcept;

} // namespace platform::net_detail
