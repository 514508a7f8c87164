#pragma once

// A private X server for window tests: Xvfb picks a free display itself (-displayfd) and the
// test's DISPLAY names it until the server is stopped.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace render_test {

class VirtualDisplay {
public:
    // Nothing, with the reason, when there is no Xvfb or it does not come up.
    static std::unique_ptr<VirtualDisplay> Start(std::string& whyNot)
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            whyNot = "Xvfb is not installed";
            return nullptr;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            whyNot = "no pipe for Xvfb";
            return nullptr;
        }
        char fdText[16];
        std::snprintf(fdText, sizeof fdText, "%d", fds[1]);
        pid_t pid = fork();
        if (pid == 0) {
            // The server writes its display number to the pipe's write end, kept open here.
            fcntl(fds[1], F_SETFD, 0);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fdText, "-screen", "0", "1024x1024x24",
                "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };
        while (poll(&wait, 1, 20000) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (pid < 0 || number.empty()) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
            whyNot = "Xvfb did not start";
            return nullptr;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(pid));
    }

    ~VirtualDisplay()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        unsetenv("DISPLAY");
    }

private:
    explicit VirtualDisplay(pid_t pid)
        : pid(pid)
    {
    }
    pid_t pid;
};

} // namespace render_test
