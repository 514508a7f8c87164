// The fixture music server: serves a library folder over loopback HTTP or HTTPS for the
// project's tests and for trying the application. Prints its base address as the first line of
// its output and stops cleanly on SIGTERM or SIGINT.

#include "Generator.h"
#include "Library.h"
#include "Options.h"
#include "Server.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace testserver;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
    try {
        auto options = ParseOptions(argc, argv);
        if (options.generate > 0)
            GenerateLibrary(options.library, options.generate, options.seed);
        if (options.generateOnly)
            return 0;

        // Every thread made from here on inherits the mask, so only sigwait below sees the signals.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGINT);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        Server server(Library::Load(options.library), options);
        std::string address = server.Bind();
        std::printf("%s\n", address.c_str());
        std::fflush(stdout);
        bool served = true;
        std::thread listener([&] {
            served = server.Listen();
            // Serving ended on its own: wake the signal wait below.
            kill(getpid(), SIGTERM);
        });
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
        listener.join();
        if (!served) {
            std::fprintf(stderr, "test-server: serving failed\n");
            return 1;
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "test-server: %s\n", failure.what());
        std::fprintf(stderr, "(test-server --help lists the options)\n");
        return 1;
    }
}
