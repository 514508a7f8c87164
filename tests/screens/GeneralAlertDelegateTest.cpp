// Answers to the program's questions, tapped on alerts shown by the headless driver.

#include "screens/GeneralAlertDelegate.h"
#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"
#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"
#include "fixtures/LaunchedApp.h"
#include "platform/ui/testing/UITestDriver.h"
#include "screens/Alerts.h"
#include "screens/QueueScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace platform;

namespace {

// Each case gets a temporary home, an empty process-wide trust list, an app whose queue holds
// three items, and a headless driver.
class GeneralAlertDelegateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Made first, so that files such as the trusted-certificates file are written into this
        // home.
        home.emplace("calyxo-alerts");
        // The trust state is the process's; each case starts with nothing trusted.
        CertificateTrust::Shared().UpdateTrustedCertificates([](auto& list) { list.clear(); });
        CertificateTrust::Shared().certificateAccepted = false;
        // The queue screen, which the clear question empties, comes from the composition root.
        RegisterApplicationClasses();
        app = std::make_shared<AppDelegate>();
        // The queue is filled under its monitor, which the lock_guard holds until SetUp returns.
        std::lock_guard lock(app->model.queue->monitor);
        for (const char* title : { "One", "Two", "Three" })
            app->model.queue->items.push_back(std::make_shared<NavItem>(title));
    }

    void TearDown() override
    {
        // The driver, and then the home, are destroyed here explicitly, before app, which the
        // fixture's destructor releases later.
        driver.reset();
        home.reset();
    }

    // Shows an alert with these buttons (the first in the cancel position) served by delegate.
    void Show(std::shared_ptr<GeneralAlertDelegate> delegate, std::vector<std::string> buttons)
    {
        // The lambda captures buttons by reference and splits it: the first title becomes the
        // cancel button and the rest become the other buttons. Every caller passes at least one
        // title, since front() needs one.
        driver->Run([&] {
            std::string first = buttons.front();
            buttons.erase(buttons.begin());
            auto alert = std::make_shared<UIAlertView>(
                std::string(AlertTitle), std::string("?"), delegate, first, buttons);
            alert->show();
        });
    }

    // Tests compare the trusted entry against exactly this host and certificate text.
    std::shared_ptr<GeneralAlertDelegate> CertificateQuestion()
    {
        auto delegate
            = std::make_shared<GeneralAlertDelegate>(*app, AlertKind::CertificateQuestion);
        delegate->certificateHost = "music.example";
        delegate->certificateText = "3082ABCD";
        return delegate;
    }

    std::size_t QueueLength()
    {
        // Reads the size under the same monitor that guards writes to the queue.
        std::lock_guard lock(app->model.queue->monitor);
        return app->model.queue->items.size();
    }

    std::optional<fixtures::TemporaryHome> home;
    std::shared_ptr<AppDelegate> app;
    std::unique_ptr<UITestDriver> driver = std::make_unique<UITestDriver>();
};

// A button title, and whether tapping it should make the question act.
struct TitleCase {
    const char* title;
    bool acts;
};

// Prints the title in quotes so that leading, trailing and doubled spaces show in the test names.
void PrintTo(const TitleCase& c, std::ostream* out) { *out << '"' << c.title << '"'; }

class CertificateTitleTest : public GeneralAlertDelegateTest,
                             public testing::WithParamInterface<TitleCase> { };
class ClearQueueTitleTest : public GeneralAlertDelegateTest,
                            public testing::WithParamInterface<TitleCase> { };

// Buttons are told apart by title with letter case ignored and nothing else.
TEST_P(CertificateTitleTest, AcceptsOnItsKeyInAnyLetterCase)
{
    Show(CertificateQuestion(), { GetParam().title, std::string(CancelButtonTitle) });
    // The tapped button is the parameter's own title, which sits in the cancel position.
    ASSERT_TRUE(driver->AnswerAlert(GetParam().title));
    auto trusted = CertificateTrust::Shared().TrustedCertificates();
    if (!GetParam().acts) {
        EXPECT_TRUE(trusted.empty());
        EXPECT_FALSE(CertificateTrust::Shared().certificateAccepted);
        return;
    }
    ASSERT_EQ(trusted.size(), 1u);
    EXPECT_EQ(trusted[0].host, "music.example");
    EXPECT_EQ(trusted[0].certificate, "3082ABCD");
    // The entry is also saved to the trusted-certificates file, and one record loads back from it.
    EXPECT_EQ(LoadTrustedCertificates(TrustedCertificatesFile).size(), 1u);
    EXPECT_TRUE(CertificateTrust::Shared().certificateAccepted);
}

// Only a case-insensitive match of the key acts: an added space, a longer word or the other
// question's key does not.
INSTANTIATE_TEST_SUITE_P(Titles, CertificateTitleTest,
    testing::Values(TitleCase { "Trust", true }, TitleCase { "trust", true },
        TitleCase { "TRUST", true }, TitleCase { "tRuSt", true }, TitleCase { "Trust ", false },
        TitleCase { " Trust", false }, TitleCase { "Trusted", false },
        TitleCase { "Clear Queue", false }));

TEST_P(ClearQueueTitleTest, ClearsOnItsKeyInAnyLetterCase)
{
    Show(std::make_shared<GeneralAlertDelegate>(*app, AlertKind::ClearQueueConfirmation),
        { GetParam().title, std::string(ClearQueueDeclineTitle) });
    ASSERT_TRUE(driver->AnswerAlert(GetParam().title));
    // A matching tap leaves 0 items; any other title leaves all 3.
    EXPECT_EQ(QueueLength(), GetParam().acts ? 0u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Titles, ClearQueueTitleTest,
    testing::Values(TitleCase { "Clear Queue", true }, TitleCase { "clear queue", true },
        TitleCase { "CLEAR QUEUE", true }, TitleCase { "Clear  Queue", false },
        TitleCase { "Clear", false }, TitleCase { "Trust", false }));

TEST_F(GeneralAlertDelegateTest, DecliningButtonsChangeNothing)
{
    Show(CertificateQuestion(),
        { std::string(CertificateAcceptTitle), std::string(CancelButtonTitle) });
    // Cancelling the certificate question must write no trust entry, set no flag and create no
    // trust file.
    ASSERT_TRUE(driver->AnswerAlert(std::string(CancelButtonTitle)));
    Show(std::make_shared<GeneralAlertDelegate>(*app, AlertKind::ClearQueueConfirmation),
        { std::string(ClearQueueConfirmTitle), std::string(ClearQueueDeclineTitle) });
    ASSERT_TRUE(driver->AnswerAlert(std::string(ClearQueueDeclineTitle)));

    EXPECT_TRUE(CertificateTrust::Shared().TrustedCertificates().empty());
    EXPECT_FALSE(CertificateTrust::Shared().certificateAccepted);
    EXPECT_FALSE(std::filesystem::exists(home->Path() / TrustedCertificatesFile));
    EXPECT_EQ(QueueLength(), 3u);
}

// Messages act on no button, even one titled like a question's key.
TEST_F(GeneralAlertDelegateTest, MessagesActOnNoButton)
{
    // Message kinds, given certificate fields anyway, must ignore both question keys whether the
    // key is a normal button or the only cancel button.
    for (AlertKind kind : { AlertKind::None, AlertKind::GeneralFailure, AlertKind::ServerError }) {
        auto delegate = std::make_shared<GeneralAlertDelegate>(*app, kind);
        delegate->certificateHost = "music.example";
        delegate->certificateText = "3082ABCD";
        Show(
            delegate, { std::string(CertificateAcceptTitle), std::string(ClearQueueConfirmTitle) });
        ASSERT_TRUE(driver->AnswerAlert(std::string(CertificateAcceptTitle)));
        Show(delegate, { std::string(ClearQueueConfirmTitle) });
        ASSERT_TRUE(driver->AnswerAlert(std::string(ClearQueueConfirmTitle)));
    }
    EXPECT_TRUE(CertificateTrust::Shared().TrustedCertificates().empty());
    EXPECT_EQ(QueueLength(), 3u);
}

// A tap the delegate cannot read (no such button) fails inside the callback; the failure stays
// there and the alert goes away as for any tap.
TEST_F(GeneralAlertDelegateTest, FailureInsideTheAnswerIsDropped)
{
    Show(CertificateQuestion(),
        { std::string(CertificateAcceptTitle), std::string(CancelButtonTitle) });
    // Index 7 is past both buttons. EscapedFailures of 0 shows that the failure did not leave the
    // callback.
    driver->Run([] { UIAlertView::VisibleAlert()->dismissWithClickedButtonIndex(7, true); });
    EXPECT_EQ(driver->EscapedFailures(), 0);
    EXPECT_FALSE(driver->VisibleAlertTitle());
    EXPECT_TRUE(CertificateTrust::Shared().TrustedCertificates().empty());
}

// The queue question empties the queue under its lock, with no player running.
TEST_F(GeneralAlertDelegateTest, ConfirmingEmptiesTheQueue)
{
    // The delegate is stored on the queue screen, where that screen keeps it.
    QueueScreenOf(*app).clearQueueAlertDelegate
        = std::make_shared<GeneralAlertDelegate>(*app, AlertKind::ClearQueueConfirmation);
    Show(QueueScreenOf(*app).clearQueueAlertDelegate,
        { std::string(ClearQueueConfirmTitle), std::string(ClearQueueDeclineTitle) });
    ASSERT_TRUE(driver->AnswerAlert(std::string(ClearQueueConfirmTitle)));
    EXPECT_EQ(QueueLength(), 0u);
    // No player exists after the queue is cleared.
    EXPECT_FALSE(app->model.player.load());
}

} // namespace
