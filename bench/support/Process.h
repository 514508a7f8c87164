#pragma once

// Starting the helper programs of a benchmark: the fixture music server, the program itself,
// the mpg123 program.

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

// Starts a program (looked up on PATH) with its standard output into outFd (-1: inherited) and
// the environment, plus extra "NAME=value" entries. Throws when it cannot start.
inline pid_t Spawn(const std::vector<std::string>& arguments, int outFd = -1,
    const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (const auto& entry : extraEnvironment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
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
