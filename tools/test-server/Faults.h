#pragma once

#include "Operation.h"

#include <bitset>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testserver {

// The fault switches a test turns on to make the server misbehave.
struct FaultSwitches {
    long long delayMs = 0; // before every reply of an operation
    std::optional<long long> stallAfter; // a stream body stops after this many bytes until released
    std::optional<long long>
        dropAfter; // a stream's connection is closed after this many body bytes
    // A stream's connection is closed at this byte of the song's file, however the request asked
    // for it: what lies beyond never arrives.
    std::optional<long long> cutAt;
    // The songs whose streams the stall, drop and cut switches hit; every song while empty.
    std::vector<std::string> faultSongs;
    std::bitset<OperationCount> answer500; // these operations answer HTTP 500
    std::bitset<OperationCount> malformed; // their XML replies are cut in half
    std::bitset<OperationCount> refuse; // they answer with a failed reply (code 50)
    std::bitset<OperationCount> noLength; // their bodies are sent chunked, without Content-Length
    std::bitset<OperationCount> trickle; // their XML bodies come one byte a second
    long long longError = 0; // failed replies carry a message of this many lines instead
    bool ignoreRange = false; // streams answer 200 with the whole file whatever the Range
    bool noStamp = false; // the index has no lastModified
    bool upperStatus = false; // status="OK" / "FAILED"
    bool noStatus = false; // reply roots carry no status
    bool folderCycle = false; // every folder lists itself among its children
    bool coverNotImage = false; // cover bodies are text
    bool streamXml = false; // stream bodies are a failed reply of type text/xml
    bool bitsPerSecond = false; // songs give their bit rate in bits per second
};

// The switch names, as `--NAME VALUE` on the command line and `NAME=VALUE` on the control
// endpoint. Operation-valued switches take a comma-separated list of operation names or `all`;
// flags take no value on the command line and any value but 0 or false on the endpoint.
bool IsFlagSwitch(std::string_view name);
bool IsFaultSwitch(std::string_view name);

// The server's current fault switches, shared by the request threads and the control endpoint.
// Waits (delays and stalls) end early when the server stops or the switch is released. All
// members are safe from any thread.
class Faults {
public:
    // Sets one switch from its text form. Throws platform::Failure (Format) for an unknown name
    // or a value that does not parse.
    void Set(std::string_view name, std::string_view value);
    // Turns one switch off (all with an empty name); a released stall lets waiting streams go on.
    void Release(std::string_view name);

    FaultSwitches Current() const;

    // Waits the reply delay of the current switches.
    void Delay();
    // Called by a stream body that reached the stall point: waits until the stall is released or
    // the server stops. Returns false when the server stops.
    bool Stall();
    // Waits one second between the bytes of a trickled body; false when the server stops.
    bool TrickleWait();
    // Waits until at least count streams wait in Stall(); false after the time-out (real time).
    bool AwaitStalled(int count, long long timeoutMs);
    int Stalled() const;

    // Ends every wait; called once when the server stops.
    void Stop();

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    FaultSwitches switches; // guarded by mutex
    int stalled = 0; // guarded by mutex
    unsigned long long stallGeneration
        = 0; // guarded by mutex; bumped by every release of the stall
    unsigned long long delayGeneration
        = 0; // guarded by mutex; bumped by every release of the delay
    bool stopping = false; // guarded by mutex
};

} // namespace testserver
