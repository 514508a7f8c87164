#pragma once

// Starting the helper programs of a benchmark: the fixture music server, the program itself,
// the mpg123 program.

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

// A descriptor of ours that the started program gets as another one (its standard output, say).
struct Redirect {
    int from;
    int to;
};

// Starts a program (looked up on PATH) with these descriptors and the environment, where extra
// "NAME=value" entries replace those of the same name. Throws when it cannot start.
inline pid_t Spawn(const std::vector<std::string>& arguments,
    const std::vector<Redirect>& redirects, const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const auto& extra : extraEnvironment)
            replaced = replaced
                || entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
        if (!replaced)
            envp.push_back(*e);
    }
    for (const auto& entry : extraEnvironment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const Redirect& redirect : redirects)
        posix_spawn_file_actions_adddup2(&actions, redirect.from, redirect.to);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

// The same with the program's standard output into outFd (-1: inherited).
inline pid_t Spawn(const std::vector<std::string>& arguments, int outFd = -1,
    const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<Redirect> redirects;
    if (outFd >= 0)
        redirects.push_back({ outFd, STDOUT_FILENO });
    return Spawn(arguments, redirects, extraEnvironment);
}

struct Ended {
    int status = 0;
    long peakResidentKiB = 0;
};

inline Ended Reap(pid_t pid)
{
    Ended ended;
    rusage usage {};
    while (wait4(pid, &ended.status, 0, &usage) < 0) { }
    ended.peakResidentKiB = usage.ru_maxrss;
    return ended;
}

} // namespace bench
