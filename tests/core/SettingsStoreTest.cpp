// Runs under a private Secret Service (see tests/platform/secrets/with-secret-service).

#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"

#include "SettingsFiles.h"
#include "TemporaryDocuments.h"

#include "platform/foundation/Documents.h"
#include "platform/secrets/PasswordStore.h"

#include <gtest/gtest.h>

namespace {

class SettingsWithStore : public TemporaryDocuments {
protected:
    void SetUp() override
    {
        // The base SetUp runs first; a failed ASSERT here stops the test before its body, so no
        // test runs against an unprotected store.
        TemporaryDocuments::SetUp();
        ASSERT_TRUE(platform::PasswordStore(platform::DocumentsFolder()).IsProtected())
            << "the private Secret Service did not answer";
    }
};

TEST_F(SettingsWithStore, PasswordsRoundTripThroughTheStoreAndNeverThroughTheFile)
{
    AppSettings settings;
    settings.server1 = { "Home", "http://home.example:4040", "anna", "s3cret-\xc3\xa4" };
    settings.server3.password = "s3cret-three";
    testing::internal::CaptureStderr();
    SaveSettingsProfiles({ settings }, SettingsFile);
    std::string console = testing::internal::GetCapturedStderr();
    // With the store protected, saving prints nothing at all.
    EXPECT_EQ(console, "");

    std::string file = ReadText(documents / SettingsFile);
    EXPECT_NE(file.find("http://home.example:4040"), std::string::npos) << file;
    // The file keeps the address but no password, including the one with a non-ASCII character.
    EXPECT_EQ(file.find("s3cret"), std::string::npos) << file;

    platform::PasswordStore store(platform::DocumentsFolder());
    // Store slots count from 0: server1's password is in slot 0 and server3's in slot 2.
    EXPECT_EQ(store.Read(0), "s3cret-\xc3\xa4");
    EXPECT_EQ(store.Read(2), "s3cret-three");

    auto loaded = LoadSettingsProfiles(SettingsFile);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ(loaded->at(0).server1.name, "Home");
    EXPECT_EQ(loaded->at(0).server1.userName, "anna");
    EXPECT_EQ(loaded->at(0).server1.password, "s3cret-\xc3\xa4");
    // Server2 had no password and loads empty.
    EXPECT_EQ(loaded->at(0).server2.password, "");
    EXPECT_EQ(loaded->at(0).server3.password, "s3cret-three");

    // Clearing a password removes it from the store too.
    settings.server3.password = "";
    SaveSettingsProfiles({ settings }, SettingsFile);
    EXPECT_EQ(LoadSettingsProfiles(SettingsFile)->at(0).server3.password, "");
}

TEST_F(SettingsWithStore, LegacyFileMovesItsPasswordsToTheStore)
{
    platform::DocumentsFolder();
    WriteText(documents / SettingsFile, LegacySettingsFile);

    testing::internal::CaptureStderr();
    auto before = LoadSettingsProfiles(SettingsFile);
    bool moved = MoveClearPasswordsToStore(SettingsFile);
    std::string console = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->at(0).server1.password, "cl34r-p\xc3\xa4ss");
    // With the store answering, the legacy passwords are moved, the move returns true and nothing
    // is printed.
    EXPECT_TRUE(moved);
    EXPECT_EQ(console, "");

    std::string file = ReadText(documents / SettingsFile);
    // The rewritten file holds no password element and no clear password, but keeps the address
    // with its trailing slash as the old file had it.
    EXPECT_EQ(file.find("cl34r"), std::string::npos) << file;
    EXPECT_EQ(file.find("password"), std::string::npos) << file;
    EXPECT_NE(file.find("http://home.example:4040/"), std::string::npos) << file;

    // After the move, passwords come back from the store and every other field from the rewritten
    // file.
    auto after = LoadSettingsProfiles(SettingsFile);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ(after->at(0).server1.password, "cl34r-p\xc3\xa4ss");
    EXPECT_EQ(after->at(0).server2.password, "second-cl34r");
    EXPECT_EQ(after->at(0).server1.name, "Home");
    EXPECT_EQ(after->at(0).selectedServer, ServerSlot::Server2);
    EXPECT_EQ(after->at(0).maxQueueLength, 250.0f);

    // Nothing left to move.
    EXPECT_FALSE(MoveClearPasswordsToStore(SettingsFile));
}

} // namespace
