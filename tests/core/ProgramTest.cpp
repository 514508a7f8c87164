#include "TemporaryDocuments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

class ProgramTest : public TemporaryDocuments { };

std::uint32_t BigEndian(const std::string& bytes, size_t at)
{
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// The program itself, as a person starts it: headless with --snapshot it launches, writes the
// screen and ends in order, saving its state.
TEST_F(ProgramTest, SnapshotRunShowsTheQueueScreenAndEndsSavingTheQueue)
{
    std::filesystem::path png = scratch / "queue.png";
    std::vector<std::string> arguments { CALYXO_EXECUTABLE, "--snapshot", png.string() };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    setenv("CALYXO_HEADLESS", "1", 1);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, CALYXO_EXECUTABLE, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string bytes = ReadText(png);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // 320 x 480 points at the default two pixels per point.
    EXPECT_EQ(BigEndian(bytes, 16), 640u);
    EXPECT_EQ(BigEndian(bytes, 20), 960u);
    EXPECT_TRUE(std::filesystem::exists(documents / "queue.xml"));
}

} // namespace
