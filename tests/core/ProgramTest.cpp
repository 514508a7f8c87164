#include "TemporaryDocuments.h"
#include "core/DocumentsLayout.h"
#include "core/NavItem.h"
#include "core/StateFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

class ProgramTest : public TemporaryDocuments {
protected:
    // Starts the program headless with these arguments, its console going to a file of its own;
    // a file-size limit, when given, applies to it alone.
    pid_t Start(std::vector<std::string> arguments, const std::string& console,
        std::optional<rlim_t> fileSizeLimit = std::nullopt)
    {
        arguments.insert(arguments.begin(), CALYXO_EXECUTABLE);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        setenv("CALYXO_HEADLESS", "1", 1);
        consoles[console] = scratch / (console + ".txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(
            &actions, 2, consoles[console].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        rlimit previous {};
        getrlimit(RLIMIT_FSIZE, &previous);
        if (fileSizeLimit) {
            rlimit limited = previous;
            limited.rlim_cur = *fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        pid_t pid = 0;
        const int spawned
            = posix_spawn(&pid, CALYXO_EXECUTABLE, &actions, nullptr, argv.data(), environ);
        setrlimit(RLIMIT_FSIZE, &previous);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        return pid;
    }

    std::string Console(const std::string& name) { return ReadText(consoles[name]); }

    // Whether the process has its termination handler in place: from then on SIGTERM ends it in
    // order, saving its state, instead of killing it.
    static bool CatchesTermination(pid_t pid)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("SigCgt:"))
                return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
        return false;
    }

    static bool WaitUntilCatchesTermination(pid_t pid)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!CatchesTermination(pid)) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    static int WaitForExit(pid_t pid)
    {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return status;
    }

    // Every file of the documents folder with its size and contents.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(documents))
            if (entry.is_regular_file())
                files[entry.path().lexically_relative(documents).string()] = ReadText(entry.path());
        return files;
    }

    std::map<std::string, std::filesystem::path> consoles;
};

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

// A second copy on the same folder leaves it alone and says why; the first one goes on and
// saves its queue at exit as ever.
TEST_F(ProgramTest, ASecondCopyOnOneFolderEndsWithoutTouchingIt)
{
    const pid_t first = Start({}, "first");
    ASSERT_TRUE(WaitUntilCatchesTermination(first)) << Console("first");
    const auto before = Files();

    const std::filesystem::path png = scratch / "second.png";
    const pid_t second = Start({ "--snapshot", png.string() }, "second");
    const int status = WaitForExit(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_NE(Console("second").find("in use by a running Calyxo"), std::string::npos)
        << Console("second");
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_EQ(Files(), before);

    kill(first, SIGTERM);
    const int firstStatus = WaitForExit(first);
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << Console("first");
    EXPECT_TRUE(std::filesystem::exists(documents / QueueFile));
}

// A save that runs into the file-size limit fails as any failed save does: a console line, the
// old file kept, no temporary file left, and an orderly end.
TEST_F(ProgramTest, AFileSizeLimitFailsTheExitSaveWithItsLine)
{
    std::vector<std::shared_ptr<NavItem>> queue;
    for (int i = 0; i < 60; ++i)
        queue.push_back(
            std::make_shared<NavItem>(std::string(900, 't'), "song" + std::to_string(i)));
    std::filesystem::create_directories(documents);
    SaveQueue(queue, documents / QueueFile);
    // A file that already holds the queue is left alone at exit; one line more at its end makes
    // the save rewrite it whole.
    std::ofstream(documents / QueueFile, std::ios::app) << '\n';
    const auto saved = Files();
    ASSERT_GT(saved.at(std::string(QueueFile)).size(), 40'000u);

    const pid_t program = Start({}, "program", 20'000);
    ASSERT_TRUE(WaitUntilCatchesTermination(program)) << Console("program");
    kill(program, SIGTERM);
    const int status = WaitForExit(program);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_NE(Console("program").find("the play queue was not saved"), std::string::npos)
        << Console("program");
    auto files = Files();
    files.erase(std::string(InUseLockFile));
    EXPECT_EQ(files, saved);
}

} // namespace
