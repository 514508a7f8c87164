#include "platform/net/HttpConnectionManager.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Failure.h"
#include "platform/net/ConnectionSettings.h"

#include <array>
#include <chrono>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

    // Our own choice; the program sets its value at start.
    constexpr std::int64_t DefaultMaxIdleMs = 60'000;

    // Guards every field below. The two that own memory are never destroyed: pool threads
    // outlive static destruction at exit, and a request may still be starting then.
    std::mutex settingsMutex;
    std::int64_t maxIdleMs = DefaultMaxIdleMs;
    bool checkRevocation = false;
    std::vector<ServerCertificateValidationCallback>& validationCallbacks
        = *new std::vector<ServerCertificateValidationCallback>();
    std::string& extraTrustFile = *new std::string();
    X509_STORE* trustStore = nullptr; // built on demand, dropped when extraTrustFile changes

    std::mutex curlLock;

    // One mutex per kind of data curl shares; only connections are shared.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareMutexes;

    void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*)
    {
        shareMutexes[static_cast<std::size_t>(data)].lock();
    }
    void UnlockShare(CURL*, curl_lock_data data, void*)
    {
        shareMutexes[static_cast<std::size_t>(data)].unlock();
    }

    CURLSH* MakeShare()
    {
        // Must precede every other curl call and any thread: curl_global_init is not safe to race.
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Failure(FailureKind::Network, "the HTTP library failed to initialise");
        CURLSH* share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        return share;
    }

    // Built during static initialisation, so libcurl is ready before main starts any thread. It
    // lives as long as the process: connections may be in use until exit.
    CURLSH* const share = MakeShare();

    long IdleSeconds(std::int64_t milliseconds)
    {
        auto real = Clock::ToReal(std::chrono::milliseconds(milliseconds));
        auto seconds = std::chrono::duration<double>(real).count();
        return std::max(1L, static_cast<long>(std::ceil(seconds)));
    }

} // namespace

void HttpConnectionManager::SetMaxIdleTime(std::int64_t milliseconds)
{
    if (milliseconds < 0)
        throw Failure(FailureKind::ArgumentOutOfRange, "maximum idle time below zero");
    std::lock_guard lock(settingsMutex);
    maxIdleMs = milliseconds;
}

std::int64_t HttpConnectionManager::MaxIdleTime()
{
    std::lock_guard lock(settingsMutex);
    return maxIdleMs;
}

void HttpConnectionManager::SetCheckCertificateRevocationList(bool check)
{
    std::lock_guard lock(settingsMutex);
    checkRevocation = check;
}

bool HttpConnectionManager::CheckCertificateRevocationList()
{
    std::lock_guard lock(settingsMutex);
    return checkRevocation;
}

void HttpConnectionManager::AddServerCertificateValidationCallback(
    ServerCertificateValidationCallback callback)
{
    if (!callback)
        throw Failure(FailureKind::ArgumentNone, "no certificate validation callback");
    std::lock_guard lock(settingsMutex);
    validationCallbacks.push_back(std::move(callback));
}

void HttpConnectionManager::RemoveServerCertificateValidationCallbacksForTests()
{
    std::lock_guard lock(settingsMutex);
    validationCallbacks.clear();
}

void HttpConnectionManager::SetExtraTrustedCertificatesFileForTests(const std::string& path)
{
    std::lock_guard lock(settingsMutex);
    extraTrustFile = path;
    if (trustStore) {
        X509_STORE_free(trustStore);
        trustStore = nullptr;
    }
}

namespace net_detail {

    ConnectionSettings CurrentSettings()
    {
        std::lock_guard lock(settingsMutex);
        return ConnectionSettings { IdleSeconds(maxIdleMs), checkRevocation, validationCallbacks };
    }

    CURLSH* SharedConnections() { return share; }

    std::mutex& CurlLock() { return curlLock; }

    X509_STORE* AcquireTrustStore()
    {
        std::lock_guard lock(settingsMutex);
        if (!trustStore) {
            X509_STORE* store = X509_STORE_new();
            if (!store)
                throw Failure(FailureKind::Trust, "no memory for the certificate store");
            // The system store; a missing one leaves no roots, so every chain fails to verify.
            X509_STORE_set_default_paths(store);
            if (!extraTrustFile.empty()
                && X509_STORE_load_file(store, extraTrustFile.c_str()) != 1) {
                X509_STORE_free(store);
                throw Failure(FailureKind::Trust, "the extra trusted certificates do not load");
            }
            trustStore = store;
        }
        X509_STORE_up_ref(trustStore);
        return trustStore;
    }

} // namespace net_detail

} // namespace platform
