#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testserver {

struct Options {
    std::filesystem::path library = "test-library";
    int generate = 0; // artists to generate into library first; 0: serve it as it is
    bool generateOnly = false; // generate, then exit
    int port = 0; // 0: any free port
    std::string user = "user";
    std::string password; // any UTF-8
    bool https = false;
    std::string host = "localhost"; // the generated certificate's name, and the base address's host
    std::string certificateFile;
    std::string keyFile;
    std::uint64_t seed = 1;
    std::vector<std::pair<std::string, std::string>> faults; // switch name, value
};

// Parses the command line. Throws platform::Failure (Format) with a message for the user.
Options ParseOptions(int argc, char** argv);

extern const char* const Usage;

} // namespace testserver
