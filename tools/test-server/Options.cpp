/*
 * Turns the command line into Options, one argument at a time, and rejects anything it cannot use
 * with a Format failure whose message is meant for the user. Options that take a value consume the
 * next argument. Fault switches are checked against a throwaway Faults and then kept in order as
 * name and value pairs for the server to apply. Checks that involve more than one option run once
 * the whole line is read.
 */
#include "Options.h"

#include "Faults.h"
#include "platform/foundation/Failure.h"

#include <charconv>
#include <string_view>

namespace testserver {

using platform::Failure;
using platform::FailureKind;

const char* const Usage = R"(usage: test-server [options]
  --library DIR        the folder to serve (artist/album/NN Title.mp3), or to generate into
  --generate N         first make a library of N artists there (replaces an earlier generated one)
  --generate-only      generate, then exit
  --port P             the loopback port (0, the default: any free port)
  --user U --password P   the one account (default: user "user", empty password)
  --https              serve HTTPS with a self-signed certificate for --host (default localhost)
  --host NAME          the certificate's name and the host of the printed base address
  --cert FILE --key FILE   serve HTTPS with this PEM certificate and key instead
  --seed S             seed of the generated library and of random songs (default 1)
fault switches (also settable at /control/set?NAME=VALUE, released at /control/release?NAME):
  --delay-ms N         wait N ms before every reply
  --stall-after N      stream bodies stop after N bytes until released
  --drop-after N       stream connections close after N body bytes
  --cut-at N           stream connections close at byte N of the song, whatever the range
  --fault-songs IDS    the stall, drop and cut switches hit only these songs (comma-separated)
  --answer-500 OPS     these operations answer HTTP 500
  --malformed OPS      their XML replies are cut in half
  --refuse OPS         they answer with a failed reply (code 50)
  --no-length OPS      their bodies are sent chunked, without Content-Length
  --trickle OPS        their XML bodies come one byte a second (CALYXO_TIME_SCALE speeds it up)
  --long-error N       failed replies carry a message of N lines (39 bytes each) instead
  --ignore-range  --no-stamp  --upper-status  --no-status  --folder-cycle  --cover-not-image
  --stream-xml  --bits-per-second
OPS: comma-separated operation names (index, folder, playlists, playlist, search, random, stream,
cover) or all. Prints its base address as its first line; stops on SIGTERM.
)";

namespace {

    // The whole text must be a number of this type: "12x", "", a sign on an unsigned type, or a
    // value out of range (from_chars reports result_out_of_range) all throw, so no value is ever
    // taken in part.
    template <typename Number> Number ParseNumber(std::string_view option, std::string_view text)
    {
        Number value {};
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            throw Failure(FailureKind::Format,
                std::string(option) + " takes a number, not '" + std::string(text) + "'");
        return value;
    }

} // namespace

Options ParseOptions(int argc, char** argv)
{
    Options options;
    Faults check; // rejects bad switch values here rather than at the first request
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        // Reads the argument after the option and moves i past it, so the loop never treats a
        // value as an option; a value-taking option in last place throws instead of reading past
        // argv.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw Failure(FailureKind::Format, std::string(option) + " needs a value");
            return argv[++i];
        };
        if (option == "--library")
            options.library = value();
        else if (option == "--generate")
            options.generate = ParseNumber<int>(option, value());
        else if (option == "--generate-only")
            options.generateOnly = true;
        else if (option == "--port")
            options.port = ParseNumber<int>(option, value());
        else if (option == "--user")
            options.user = value();
        else if (option == "--password")
            options.password = value();
        else if (option == "--https")
            options.https = true;
        else if (option == "--host")
            options.host = value();
        else if (option == "--cert")
            options.certificateFile = value();
        else if (option == "--key")
            options.keyFile = value();
        else if (option == "--seed")
            options.seed = ParseNumber<std::uint64_t>(option, value());
        else if (option.starts_with("--") && IsFaultSwitch(option.substr(2))) {
            // Fault switches are named on the command line by their switch name with the leading
            // dashes removed, for example "--delay-ms 50" becomes ("delay-ms", "50").
            std::string name(option.substr(2));
            // Flag switches take no argument and are recorded as "1", so "--ignore-range --port
            // 8080" leaves "--port" to be read as an option of its own.
            std::string setting = IsFlagSwitch(name) ? "1" : value();
            // Set throws for a bad value, so a mistake fails here, at startup; the pair is kept
            // only after it passes, in command-line order, so a later repeat of a switch follows
            // the earlier one.
            check.Set(name, setting);
            options.faults.emplace_back(name, setting);
        } else
            throw Failure(FailureKind::Format, "unknown option " + std::string(option));
    }
    // Also rejects a negative artist count; "--generate-only" alone, with generate left at 0,
    // would have nothing to generate.
    if (options.generate < 0 || (options.generateOnly && options.generate == 0))
        throw Failure(FailureKind::Format, "--generate-only needs --generate N with N > 0");
    if (options.port < 0 || options.port > 65535)
        throw Failure(FailureKind::Format, "--port takes 0 to 65535");
    // Exactly one of the two given is an error; both empty means a generated certificate, or plain
    // HTTP.
    if (options.certificateFile.empty() != options.keyFile.empty())
        throw Failure(FailureKind::Format, "--cert and --key go together");
    // A certificate and key imply HTTPS even without "--https".
    if (!options.certificateFile.empty())
        options.https = true;
    return options;
}

} // namespace testserver
