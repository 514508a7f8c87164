#pragma once

// Private to src/platform/net: the process-wide state HttpConnectionManager keeps, as the
// transfers read it.

#include "platform/net/HttpConnectionManager.h"

#include <curl/curl.h>
#include <openssl/x509.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform::net_detail {

// A copy taken when a request is sent, so later changes never race with a running transfer.
struct ConnectionSettings {
    long maxIdleSeconds = 0; // real seconds, as curl counts them
    bool checkRevocation = false;
    std::vector<ServerCertificateValidationCallback> callbacks;
};

ConnectionSettings CurrentSettings();

// Every call into libcurl holds this lock: a connection cache shared between threads is not
// safe in libcurl while transfers run concurrently, so no two threads are ever inside it at
// once. Nobody waits while holding it. Taken before settings' own lock when both are needed.
std::mutex& CurlLock();

// The one connection cache of the process. Initialises libcurl on first use; that first use
// happens during static initialisation, before any thread starts.
CURLSH* SharedConnections();

// The roots a server chain must lead to: the system store plus the tests' extra file. The
// caller owns one reference (X509_STORE_free when done).
X509_STORE* AcquireTrustStore();

} // namespace platform::net_detail
