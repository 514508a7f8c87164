// The certificate check and the question, through the HTTP client against HTTPS servers on
// loopback. Each case runs in a process of its own, so the process-wide check, flag and lists
// start afresh.

#include "TemporaryDocuments.h"
#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"
#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/testing/UITestDriver.h"
#include "screens/Alerts.h"
#include "screens/AppAlerts.h"
#include "screens/GeneralAlertDelegate.h"
#include "support/LoopbackServer.h"
#include "support/NetTestSupport.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

using namespace platform;
using nettest::LoopbackServer;
using nettest::Resource;
using nettest::TestCertificates;
using nettest::TlsIdentity;

// Found by argument lookup, so in the record's own (global) namespace.
static bool operator==(const TrustedCertificate& a, const TrustedCertificate& b)
{
    // Host and certificate text are compared exactly, so lower-case hex digits would make two
    // entries unequal here even though SameCertificateText accepts them as the same.
    return a.host == b.host && a.certificate == b.certificate;
}

// gtest prints a mismatched entry with this, showing only the first 16 characters of the long hex
// text.
static void PrintTo(const TrustedCertificate& entry, std::ostream* out)
{
    *out << "{" << entry.host << ", " << entry.certificate.substr(0, 16) << "...}";
}

namespace {

// This is the one reply every loopback server gives at /rest/ping, and Fetch checks each
// successful response against it.
const std::string Body = "<reply/>";

// Holds what the alert showed: its message, empty when it has none, and its button titles in index
// order.
struct ShownQuestion {
    std::string message;
    std::vector<std::string> buttons;
};

class CertificateQuestionTest : public TemporaryDocuments {
protected:
    void SetUp() override
    {
        // The trusted list, the refused record and the accepted flag are all cleared before
        // validation is installed, so no earlier case in this process can decide a handshake.
        TemporaryDocuments::SetUp();
        // The trust state is the process's; this test starts with nothing trusted or refused.
        CertificateTrust::Shared().UpdateTrustedCertificates([](auto& list) { list.clear(); });
        CertificateTrust::Shared().refusedCertificates().Clear();
        CertificateTrust::Shared().certificateAccepted = false;
        CertificateTrust::Shared().InstallCertificateValidation();
        // The app and the UI driver are created only after the trust state is reset.
        app = std::make_shared<AppDelegate>();
        driver = std::make_unique<UITestDriver>();
    }

    void TearDown() override
    {
        // The driver is released before the extra trusted roots are reset and the documents folder
        // is removed.
        driver.reset();
        HttpConnectionManager::SetExtraTrustedCertificatesFileForTests("");
        TemporaryDocuments::TearDown();
    }

    std::unique_ptr<LoopbackServer> ServerWith(const TlsIdentity& identity)
    {
        // Each server has its own TLS identity and serves nothing but Body at /rest/ping.
        auto server = std::make_unique<LoopbackServer>(identity);
        server->Serve("/rest/ping", Resource(std::make_shared<const std::string>(Body)));
        return server;
    }

    static std::string Address(const LoopbackServer& server, const std::string& host)
    {
        // Returns the server's URL with an empty path under the given host name, which is the form
        // the question is raised with.
        return server.Url("", host);
    }

    // True when the reply came; false when the certificate was refused. A fresh connection
    // each time, so every request is decided by a handshake of its own.
    static bool Fetch(const LoopbackServer& server, const std::string& host)
    {
        HttpRequest request(server.Url("/rest/ping?u=demo", host));
        request.SetKeepAlive(false);
        try {
            HttpResponse response = request.GetResponse();
            EXPECT_EQ(nettest::ReadAll(response), Body);
            return true;
        } catch (const Failure& failure) {
            // Any failure other than a trust failure is reported as a test failure, yet the
            // function still returns false.
            EXPECT_EQ(failure.Kind(), FailureKind::Trust) << failure.what();
            return false;
        }
    }

    // Raises the question as a fetch worker does, off the main thread.
    ShownQuestion Ask(const std::string& serverAddress)
    {
        // The question is raised on the test thread, and the alert it shows is read back on the UI
        // thread inside driver->Run.
        ShowCertificateAlert(*app, serverAddress);
        return driver->Run([] {
            Ref<UIAlertView> alert = UIAlertView::VisibleAlert();
            // A missing message reads as an empty string, so the find checks below still work.
            ShownQuestion shown { alert->message().value_or(""), {} };
            for (int i = 0; i < alert->numberOfButtons(); ++i)
                shown.buttons.push_back(alert->buttonTitleAtIndex(i));
            return shown;
        });
    }

    std::string TextOf(const TlsIdentity& identity) const
    {
        // Gives the text form of the leaf certificate's DER bytes, which is the form stored in
        // trusted entries and in the refused record.
        return CertificateText(certificates.LeafDer(identity));
    }

    static std::vector<TrustedCertificate> Saved()
    {
        // Reads the list from the file on disk rather than from memory, so a test sees what the
        // next launch would load.
        return LoadTrustedCertificates(TrustedCertificatesFile);
    }

    // With a refused certificate to offer, the buttons are accept then cancel; with nothing to
    // offer, cancel is the only button.
    const std::vector<std::string> AcceptOrCancel { std::string(CertificateAcceptTitle),
        std::string(CancelButtonTitle) };
    const std::vector<std::string> CancelOnly { std::string(CancelButtonTitle) };

    TestCertificates certificates;
    std::shared_ptr<AppDelegate> app;
    std::unique_ptr<UITestDriver> driver;
};

TEST_F(CertificateQuestionTest, PlatformTrustedCertificateIsAcceptedAndSetsTheFlag)
{
    // Installing the root as an extra trusted root lets the root-issued certificate pass the
    // platform's own check, while the self-signed one still fails.
    HttpConnectionManager::SetExtraTrustedCertificatesFileForTests(certificates.RootFile());
    auto trusted = ServerWith(certificates.IssuedByRoot("localhost", "DNS:localhost"));
    auto selfSigned = ServerWith(certificates.SelfSigned("localhost", "DNS:localhost"));

    // The order of these steps matters. A refused handshake leaves the flag false; the
    // platform-trusted fetch then sets it without adding any entry to the trusted list.
    EXPECT_FALSE(Fetch(*selfSigned, "localhost"));
    EXPECT_FALSE(CertificateTrust::Shared().certificateAccepted);
    EXPECT_TRUE(Fetch(*trusted, "localhost"));
    EXPECT_TRUE(CertificateTrust::Shared().certificateAccepted);
    EXPECT_TRUE(CertificateTrust::Shared().TrustedCertificates().empty());
}

// The whole road: refused, asked about its own host, trusted, passing, and still trusted once
// the list is read back from its file as the next launch does.
TEST_F(CertificateQuestionTest, AcceptedCertificatePassesAndSurvivesARestart)
{
    TlsIdentity identity = certificates.SelfSigned("localhost", "DNS:localhost");
    auto server = ServerWith(identity);

    EXPECT_FALSE(Fetch(*server, "localhost"));
    // No request reached the server, because the refusal happens in the handshake, before any HTTP
    // is sent.
    EXPECT_EQ(server->Requests(), 0);
    ShownQuestion question = Ask(Address(*server, "localhost"));
    EXPECT_NE(question.message.find("localhost"), std::string::npos) << question.message;
    EXPECT_EQ(question.buttons, AcceptOrCancel);
    // Accepting sets the flag, adds one entry for the asked host and writes the file, as the three
    // checks below show.
    ASSERT_TRUE(driver->AnswerAlert(std::string(CertificateAcceptTitle)));

    EXPECT_TRUE(CertificateTrust::Shared().certificateAccepted);
    std::vector<TrustedCertificate> expected { { "localhost", TextOf(identity) } };
    EXPECT_EQ(CertificateTrust::Shared().TrustedCertificates(), expected);
    EXPECT_EQ(Saved(), expected);
    EXPECT_TRUE(Fetch(*server, "localhost"));

    // Clearing only the in-memory list makes the next fetch fail again. Putting back what the file
    // holds makes it pass, as it would after a restart.
    CertificateTrust::Shared().UpdateTrustedCertificates([](auto& list) { list.clear(); });
    EXPECT_FALSE(Fetch(*server, "localhost"));
    auto reloaded = LoadTrustedCertificates(TrustedCertificatesFile);
    CertificateTrust::Shared().UpdateTrustedCertificates([&](auto& list) { list = reloaded; });
    EXPECT_TRUE(Fetch(*server, "localhost"));
}

TEST_F(CertificateQuestionTest, EntryTrustsItsCertificateOnlyForItsOwnHost)
{
    TlsIdentity identity = certificates.SelfSigned("localhost", "DNS:localhost,IP:127.0.0.1");
    auto server = ServerWith(identity);
    CertificateTrust::Shared().UpdateTrustedCertificates([&](auto& list) {
        list.push_back({ "localhost", TextOf(identity) });
    });

    EXPECT_TRUE(Fetch(*server, "localhost"));
    EXPECT_FALSE(Fetch(*server, "127.0.0.1"));
    // A fetch that passes through a stored entry leaves the accepted flag false.
    EXPECT_FALSE(CertificateTrust::Shared().certificateAccepted);

    ShownQuestion question = Ask(Address(*server, "127.0.0.1"));
    EXPECT_NE(question.message.find("127.0.0.1"), std::string::npos) << question.message;
    EXPECT_EQ(question.message.find("localhost"), std::string::npos) << question.message;
    EXPECT_EQ(question.buttons, AcceptOrCancel);
    ASSERT_TRUE(driver->AnswerAlert(std::string(CertificateAcceptTitle)));
    EXPECT_TRUE(Fetch(*server, "127.0.0.1"));
}

TEST_F(CertificateQuestionTest, RenewedCertificateIsRefusedDespiteTheHostsEntry)
{
    TlsIdentity old = certificates.SelfSigned("localhost", "DNS:localhost");
    // Two self-signed identities made with the same name still have different certificate texts,
    // so the entry stored for old does not match renewed.
    TlsIdentity renewed = certificates.SelfSigned("localhost", "DNS:localhost");
    CertificateTrust::Shared().UpdateTrustedCertificates([&](auto& list) {
        list.push_back({ "localhost", TextOf(old) });
    });
    auto server = ServerWith(renewed);

    EXPECT_FALSE(Fetch(*server, "localhost"));
    // The refused record keeps, under the host, the text of the certificate that failed, here
    // renewed's, ready to be offered in a question.
    EXPECT_EQ(CertificateTrust::Shared().refusedCertificates().For("localhost"), TextOf(renewed));
}

TEST_F(CertificateQuestionTest, EitherOfTwoEntriesForOneHostIsAccepted)
{
    TlsIdentity first = certificates.SelfSigned("localhost", "DNS:localhost");
    TlsIdentity second = certificates.SelfSigned("localhost", "DNS:localhost");
    CertificateTrust::Shared().UpdateTrustedCertificates([&](auto& list) {
        list.push_back({ "localhost", TextOf(first) });
        list.push_back({ "localhost", TextOf(second) });
    });
    auto firstServer = ServerWith(first);
    auto secondServer = ServerWith(second);

    // Both fetches pass, in either order. Any entry for the host whose text matches is enough, not
    // only the first entry.
    EXPECT_TRUE(Fetch(*secondServer, "localhost"));
    EXPECT_TRUE(Fetch(*firstServer, "localhost"));
}

TEST_F(CertificateQuestionTest, AcceptingTheSamePairTwiceSavesTwoEntries)
{
    TlsIdentity identity = certificates.SelfSigned("localhost", "DNS:localhost");
    auto server = ServerWith(identity);
    EXPECT_FALSE(Fetch(*server, "localhost"));

    // Accepting the same host and certificate twice appends a second identical entry; duplicates
    // are not skipped.
    for (int answer = 0; answer < 2; ++answer) {
        Ask(Address(*server, "localhost"));
        ASSERT_TRUE(driver->AnswerAlert(std::string(CertificateAcceptTitle)));
    }
    TrustedCertificate entry { "localhost", TextOf(identity) };
    EXPECT_EQ(Saved(), (std::vector<TrustedCertificate> { entry, entry }));
}

// A refusal on a connection to another host (a redirect, a cover from elsewhere) is never
// offered as the certificate of the server asked about.
TEST_F(CertificateQuestionTest, CertificateRefusedForAnotherHostIsNotOffered)
{
    TlsIdentity mine = certificates.SelfSigned("localhost", "DNS:localhost");
    TlsIdentity elsewhere = certificates.SelfSigned("elsewhere", "IP:127.0.0.1");
    auto server = ServerWith(mine);
    auto other = ServerWith(elsewhere);

    EXPECT_FALSE(Fetch(*other, "127.0.0.1"));
    ShownQuestion question = Ask(Address(*server, "localhost"));
    // No localhost certificate has been refused yet, so there is nothing to accept and cancel is
    // the only button.
    EXPECT_EQ(question.buttons, CancelOnly);
    // With nothing to accept, it asks nothing: it says the host's certificate is not trusted.
    EXPECT_EQ(question.message, "The certificate of the server localhost is not trusted.");
    ASSERT_TRUE(driver->AnswerAlert(std::string(CancelButtonTitle)));
    EXPECT_TRUE(CertificateTrust::Shared().TrustedCertificates().empty());

    // Once localhost's own certificate has been refused, a later refusal for the other host does
    // not displace it.
    EXPECT_FALSE(Fetch(*server, "localhost"));
    EXPECT_FALSE(Fetch(*other, "127.0.0.1"));
    question = Ask(Address(*server, "localhost"));
    EXPECT_EQ(question.buttons, AcceptOrCancel);
    EXPECT_EQ(question.message,
        "The server localhost presented a certificate that could not be verified. Trust this "
        "certificate for localhost from now on?");
    ASSERT_TRUE(driver->AnswerAlert(std::string(CertificateAcceptTitle)));
    EXPECT_EQ(Saved(), (std::vector<TrustedCertificate> { { "localhost", TextOf(mine) } }));
    EXPECT_TRUE(Fetch(*server, "localhost"));
    EXPECT_FALSE(Fetch(*other, "127.0.0.1"));
}

TEST_F(CertificateQuestionTest, DecliningChangesNothing)
{
    auto server = ServerWith(certificates.SelfSigned("localhost", "DNS:localhost"));
    EXPECT_FALSE(Fetch(*server, "localhost"));

    EXPECT_EQ(Ask(Address(*server, "localhost")).buttons, AcceptOrCancel);
    ASSERT_TRUE(driver->AnswerAlert(std::string(CancelButtonTitle)));

    EXPECT_FALSE(CertificateTrust::Shared().certificateAccepted);
    EXPECT_TRUE(CertificateTrust::Shared().TrustedCertificates().empty());
    // Declining writes no trusted-certificates file at all, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(documents / TrustedCertificatesFile));
    EXPECT_FALSE(Fetch(*server, "localhost"));
}

TEST_F(CertificateQuestionTest, AddressWithoutHostShowsNothing)
{
    try {
        // An address with no scheme gives no host, and ShowCertificateAlert throws a Format
        // failure before showing anything.
        ShowCertificateAlert(*app, "localhost:4747");
        ADD_FAILURE() << "an address without a scheme raised the question";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Kind(), FailureKind::Format);
    }
    // After the failure there is no visible alert and no certificate alert delegate on the app.
    EXPECT_FALSE(driver->VisibleAlertTitle());
    EXPECT_FALSE(app->certificateAlertDelegate);
}

} // namespace
