// Runs with no session bus: no protected password store answers.

#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"

#include "SettingsFiles.h"
#include "TemporaryDocuments.h"

#include "platform/foundation/Documents.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

class SettingsWithoutStore : public TemporaryDocuments { };

TEST_F(SettingsWithoutStore, SaveWritesNoPasswordAndKeepsItForThisRunOnly)
{
    // With no store answering, a save leaves every password out of the file and reports on stderr
    // that they are kept in memory, without printing them; a load in the same process still
    // returns them.
    AppSettings settings;
    settings.server1.password = "s3cret-one";
    settings.server4.password = "s3cret-four";
    testing::internal::CaptureStderr();
    SaveSettingsProfiles({ settings }, SettingsFile);
    std::string console = testing::internal::GetCapturedStderr();

    std::string file = ReadText(documents / SettingsFile);
    ASSERT_NE(file.find("<AppSettingsList"), std::string::npos) << file;
    EXPECT_EQ(file.find("s3cret"), std::string::npos) << file;
    EXPECT_EQ(file.find("password"), std::string::npos) << file;
    EXPECT_EQ(console.find("s3cret"), std::string::npos) << console;
    EXPECT_NE(console.find("in memory"), std::string::npos) << console;

    auto loaded = LoadSettingsProfiles(SettingsFile);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ(loaded->at(0).server1.password, "s3cret-one");
    EXPECT_EQ(loaded->at(0).server4.password, "s3cret-four");
    // Server2 was never given a password, so it loads empty.
    EXPECT_EQ(loaded->at(0).server2.password, "");
}

TEST_F(SettingsWithoutStore, LegacyFileIsReadAndLeftAsItIs)
{
    platform::DocumentsFolder();
    WriteText(documents / SettingsFile, LegacySettingsFile);

    testing::internal::CaptureStderr();
    auto loaded = LoadSettingsProfiles(SettingsFile);
    // Without a store nothing can be moved: it returns false and the file stays byte for byte as
    // written.
    bool moved = MoveClearPasswordsToStore(SettingsFile);
    std::string console = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    // The character reference in the file comes back as UTF-8 text.
    EXPECT_EQ(loaded->at(0).server1.password, "cl34r-p\xc3\xa4ss");
    EXPECT_EQ(loaded->at(0).server2.password, "second-cl34r");
    EXPECT_EQ(loaded->at(0).selectedServer, ServerSlot::Server2);
    // The slot name and queue length come through the old format too.
    EXPECT_EQ(loaded->at(0).maxQueueLength, 250.0f);

    EXPECT_FALSE(moved);
    EXPECT_EQ(ReadText(documents / SettingsFile), LegacySettingsFile);
    EXPECT_NE(console.find("left as it is"), std::string::npos) << console;
    EXPECT_EQ(console.find("cl34r"), std::string::npos) << console;
    // Ours is the one line besides the store's own about memory, which comes once per run.
    std::istringstream lines(console);
    // Every line without "in memory" counts, so a total of one means the "left as it is" notice
    // came once and nothing else was printed.
    int ours = 0;
    for (std::string line; std::getline(lines, line);)
        ours += line.find("in memory") == std::string::npos;
    EXPECT_EQ(ours, 1) << console;
}

} // namespace
