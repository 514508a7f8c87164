/*
 * These tests check how the HTTP client checks server certificates, using TLS loopback servers
 * with self-signed or root-issued test identities. Registered callbacks see the request, the leaf,
 * the chain and the `PolicyErrors` found, and every callback must accept before the request goes
 * ahead. Callback registrations and the extra trusted root are process-wide, so each test adds its
 * own and `TearDown` removes them. The remaining tests cover chain and name errors, refusal before
 * any request is sent, a callback once per new connection, revocation status and redirects from
 * https to http.
 */
#include "platform/net/HttpConnectionManager.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include "support/LoopbackServer.h"
#include "support/NetTestSupport.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using platform::CertificateBytes;
using platform::FailureKind;
using platform::HttpConnectionManager;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::PolicyErrors;

using nettest::FailureOf;
using nettest::LoopbackServer;
using nettest::PatternBytes;
using nettest::ReadAll;
using nettest::Resource;
using nettest::TestCertificates;
using nettest::TlsIdentity;

// Holds one callback invocation; `chain` arrives as a `std::span`, which does not own its data, so
// it is copied into a vector to outlive the call.
struct Call {
    std::string url;
    CertificateBytes certificate;
    std::vector<CertificateBytes> chain;
    PolicyErrors errors;
};

// Records every call and answers with `accept`.
class Recorder {
public:
    explicit Recorder(bool accept)
        : accept(accept)
    {
    }

    // The lambda captures `this`, so the Recorder must outlive any request made while its callback
    // is registered.
    platform::ServerCertificateValidationCallback Callback()
    {
        return [this](const HttpRequest& sender, const CertificateBytes& certificate,
                   std::span<const CertificateBytes> chain, PolicyErrors errors) {
            std::lock_guard lock(mutex);
            calls.push_back(
                Call { sender.Url(), certificate, { chain.begin(), chain.end() }, errors });
            return accept;
        };
    }

    // Returns a copy taken under the lock, so callers can inspect it while request threads may
    // still append.
    std::vector<Call> Calls()
    {
        std::lock_guard lock(mutex);
        return calls;
    }

private:
    bool accept;
    std::mutex mutex; // guards calls: the callback runs on the request's thread
    std::vector<Call> calls;
};

class ServerCertificate : public ::testing::Test {
protected:
    // The callbacks and the extra roots are the process's; a case's own go with it.
    void TearDown() override
    {
        HttpConnectionManager::RemoveServerCertificateValidationCallbacksForTests();
        HttpConnectionManager::SetExtraTrustedCertificatesFileForTests("");
    }

    void Register(Recorder& recorder)
    {
        // The registration is process-wide and stays until `TearDown` removes all callbacks.
        HttpConnectionManager::AddServerCertificateValidationCallback(recorder.Callback());
    }

    void TrustTestRoot()
    {
        // With the test root trusted, root-issued certificates build a chain with no errors, and
        // only name checks can fail.
        HttpConnectionManager::SetExtraTrustedCertificatesFileForTests(certificates.RootFile());
    }

    std::string Fetch(const std::string& url, bool keepAlive = true)
    {
        HttpRequest request(url);
        request.SetKeepAlive(keepAlive);
        HttpResponse response = request.GetResponse();
        return ReadAll(response);
    }

    TestCertificates certificates;
    // A 40,000-byte body, compared whole to show the full response was read over TLS.
    std::shared_ptr<const std::string> body = PatternBytes(40'000);
};

TEST_F(ServerCertificate, SelfSignedCertificateHasAChainErrorAndIsReadWhenTheCallbackAccepts)
{
    LoopbackServer server(certificates.SelfSigned("localhost", "DNS:localhost,IP:127.0.0.1"));
    server.Serve("/track", Resource { body });
    Recorder recorder(true);
    Register(recorder);
    EXPECT_EQ(Fetch(server.Url("/track")), *body);
    auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].errors, PolicyErrors::ChainErrors);
}

TEST_F(ServerCertificate, RefusalFailsTheRequestAsATrustFailureBeforeAnyRequestIsSent)
{
    LoopbackServer server(certificates.SelfSigned("localhost", "DNS:localhost,IP:127.0.0.1"));
    server.Serve("/track", Resource { body });
    Recorder recorder(false);
    Register(recorder);
    auto failure
        = FailureOf([&] { HttpRequest(server.Url("/track?u=me&p=enc:7365")).GetResponse(); });
    EXPECT_EQ(failure.Kind(), FailureKind::Trust) << failure.what();
    EXPECT_EQ(std::string(failure.what()).find("enc:7365"), std::string::npos);
    EXPECT_EQ(recorder.Calls().size(), 1u);
    // The server saw no HTTP request, so refusal happens at the handshake, before anything is
    // sent.
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(ServerCertificate, WithoutCallbacksOnlyAnErrorFreeCertificatePasses)
{
    TrustTestRoot();
    LoopbackServer trusted(certificates.IssuedByRoot("localhost", "DNS:localhost,IP:127.0.0.1"));
    trusted.Serve("/track", Resource { body });
    EXPECT_EQ(Fetch(trusted.Url("/track")), *body);

    LoopbackServer selfSigned(certificates.SelfSigned("localhost", "DNS:localhost,IP:127.0.0.1"));
    selfSigned.Serve("/track", Resource { body });
    EXPECT_EQ(FailureOf([&] { Fetch(selfSigned.Url("/track")); }).Kind(), FailureKind::Trust);

    LoopbackServer otherName(certificates.IssuedByRoot("other.example", "DNS:other.example"));
    otherName.Serve("/track", Resource { body });
    EXPECT_EQ(FailureOf([&] { Fetch(otherName.Url("/track")); }).Kind(), FailureKind::Trust);
}

struct NameCase {
    const char* altNames;
    const char* host;
    PolicyErrors expected;
};

TEST_F(ServerCertificate, NameCheckComparesTheRequestedHostWithTheCertificate)
{
    TrustTestRoot();
    Recorder recorder(true);
    Register(recorder);
    // DNS entries match only host names and IP entries match only addresses; the wildcard
    // `*.example` does not match `localhost`. The callback accepts, so each fetch still succeeds
    // and only the reported errors differ.
    const NameCase cases[] = {
        { "DNS:localhost", "localhost", PolicyErrors::None },
        { "DNS:localhost", "127.0.0.1", PolicyErrors::NameMismatch },
        { "IP:127.0.0.1", "127.0.0.1", PolicyErrors::None },
        { "IP:127.0.0.1", "localhost", PolicyErrors::NameMismatch },
        { "DNS:other.example", "localhost", PolicyErrors::NameMismatch },
        { "DNS:*.example", "localhost", PolicyErrors::NameMismatch },
    };
    for (const auto& c : cases) {
        LoopbackServer server(certificates.IssuedByRoot("leaf", c.altNames));
        server.Serve("/track", Resource { body });
        EXPECT_EQ(Fetch(server.Url("/track", c.host)), *body);
        auto calls = recorder.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().errors, c.expected) << c.altNames << " for " << c.host;
    }
}

TEST_F(ServerCertificate, SelfSignedCertificateForAnotherNameHasBothErrors)
{
    LoopbackServer server(certificates.SelfSigned("other.example", "DNS:other.example"));
    server.Serve("/track", Resource { body });
    Recorder recorder(true);
    Register(recorder);
    Fetch(server.Url("/track"));
    ASSERT_EQ(recorder.Calls().size(), 1u);
    // The two errors are flags combined with `|`, reported in one call.
    EXPECT_EQ(recorder.Calls()[0].errors, PolicyErrors::ChainErrors | PolicyErrors::NameMismatch);
}

TEST_F(ServerCertificate, CallbackSeesTheRequestAndTheCertificatesAsTheServerSentThem)
{
    TrustTestRoot();
    auto identity = certificates.IssuedByRoot("localhost", "DNS:localhost");
    LoopbackServer server(identity);
    server.Serve("/track", Resource { body });
    Recorder recorder(true);
    Register(recorder);
    std::string url = server.Url("/track?id=7", "localhost");
    Fetch(url);
    auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].url, url);
    EXPECT_EQ(calls[0].errors, PolicyErrors::None);
    EXPECT_EQ(calls[0].certificate, certificates.LeafDer(identity));
    // The chain holds the leaf first, then one other certificate.
    ASSERT_EQ(calls[0].chain.size(), 2u);
    EXPECT_EQ(calls[0].chain[0], calls[0].certificate);
    EXPECT_NE(calls[0].chain[1], calls[0].certificate);
}

struct HandshakeCase {
    bool keepAlive;
    std::size_t calls;
};

TEST_F(ServerCertificate, EveryNewConnectionMeetsTheCallbackAndAReusedOneDoesNot)
{
    Recorder recorder(true);
    Register(recorder);
    // Without keep-alive, two fetches open two connections and meet the callback twice; with
    // keep-alive, the second fetch reuses the connection and meets it once.
    const HandshakeCase cases[] = { { false, 2 }, { true, 1 } };
    for (const auto& c : cases) {
        LoopbackServer server(certificates.SelfSigned("localhost", "DNS:localhost,IP:127.0.0.1"));
        server.Serve("/track", Resource { body });
        std::size_t before = recorder.Calls().size();
        Fetch(server.Url("/track"), c.keepAlive);
        Fetch(server.Url("/track"), c.keepAlive);
        EXPECT_EQ(recorder.Calls().size() - before, c.calls) << "keep-alive " << c.keepAlive;
        EXPECT_EQ(server.Connections(), static_cast<int>(c.calls));
    }
}

TEST_F(ServerCertificate, AllCallbacksAreAskedAndAllMustAccept)
{
    LoopbackServer server(certificates.SelfSigned("localhost", "DNS:localhost,IP:127.0.0.1"));
    server.Serve("/track", Resource { body });
    Recorder accepting(true);
    Recorder refusing(false);
    // The refusing callback is registered first, yet the accepting one is still called: all are
    // asked even after a refusal.
    Register(refusing);
    Register(accepting);
    EXPECT_EQ(FailureOf([&] { Fetch(server.Url("/track")); }).Kind(), FailureKind::Trust);
    EXPECT_EQ(refusing.Calls().size(), 1u);
    EXPECT_EQ(accepting.Calls().size(), 1u);
}

TEST_F(ServerCertificate, ThrowingCallbackRefuses)
{
    LoopbackServer server(certificates.SelfSigned("localhost", "DNS:localhost,IP:127.0.0.1"));
    server.Serve("/track", Resource { body });
    // An exception thrown from a callback counts as refusal and surfaces as a Trust failure, not
    // as the callback's own exception.
    HttpConnectionManager::AddServerCertificateValidationCallback(
        [](const HttpRequest&, const CertificateBytes&, std::span<const CertificateBytes>,
            PolicyErrors) -> bool { throw std::runtime_error("callback failed"); });
    EXPECT_EQ(FailureOf([&] { Fetch(server.Url("/track")); }).Kind(), FailureKind::Trust);
}

struct RevocationCase {
    bool check;
    bool staple;
    PolicyErrors expected;
};

TEST_F(ServerCertificate, StapledRevokedStatusIsAChainErrorWhenRevocationIsChecked)
{
    TrustTestRoot();
    Recorder recorder(true);
    Register(recorder);
    const RevocationCase cases[] = {
        { true, true, PolicyErrors::ChainErrors },
        { false, true, PolicyErrors::None },
        // No revocation data is never an error.
        { true, false, PolicyErrors::None },
    };
    for (const auto& c : cases) {
        // The revocation setting is set for each case; each case fetches without keep-alive from a
        // new server, so each case has its own handshake.
        HttpConnectionManager::SetCheckCertificateRevocationList(c.check);
        auto identity = certificates.IssuedByRoot("localhost", "DNS:localhost,IP:127.0.0.1");
        if (c.staple)
            certificates.StapleRevokedStatus(identity);
        LoopbackServer server(identity);
        server.Serve("/track", Resource { body });
        Fetch(server.Url("/track"), false);
        auto calls = recorder.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().errors, c.expected) << "check " << c.check << " staple " << c.staple;
    }
}

TEST_F(ServerCertificate, RedirectFromHttpsToHttpIsNotFollowed)
{
    LoopbackServer plain;
    plain.Serve("/track", Resource { body });
    LoopbackServer secure(certificates.SelfSigned("localhost", "DNS:localhost,IP:127.0.0.1"));
    Resource toPlain;
    toPlain.status = 302;
    toPlain.location = plain.Url("/track");
    secure.Serve("/moved", toPlain);
    Recorder recorder(true);
    Register(recorder);
    auto failure = FailureOf([&] { Fetch(secure.Url("/moved")); });
    // The https-to-http redirect fails as a Network failure, not a Trust failure, and the plain
    // server never receives the follow-up request.
    EXPECT_EQ(failure.Kind(), FailureKind::Network) << failure.what();
    EXPECT_EQ(plain.Requests(), 0);

    // From http to https, and between http servers, it is followed.
    Resource toSecure;
    toSecure.status = 302;
    toSecure.location = secure.Url("/track");
    // The secure server now serves `/track`, so the http-to-https redirect has a target to fetch.
    secure.Serve("/track", Resource { body });
    plain.Serve("/up", toSecure);
    EXPECT_EQ(Fetch(plain.Url("/up")), *body);
}

} // namespace
