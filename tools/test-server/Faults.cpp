/*
 * Holds the test server's fault switches behind one mutex, so a controller can change them by name
 * while request threads read them and wait on them. Set parses a switch's value into
 * FaultSwitches. Release clears one switch, or every switch when given an empty name. Current
 * returns a copy for a request to act on. Delay, Stall and TrickleWait block request threads on
 * the shared condition variable. Release frees delays and stalls by bumping a generation counter,
 * Stop ends every wait, and AwaitStalled lets a test wait until enough threads are sitting in
 * Stall.
 */
#include "Faults.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Failure.h"

#include <array>
#include <charconv>

namespace testserver {

using platform::Clock;
using platform::Failure;
using platform::FailureKind;

namespace {

    // Every name here must also be matched by Flag, or Set and Release will reject it as unknown.
    constexpr std::array<std::string_view, 8> FlagNames { "ignore-range", "no-stamp",
        "upper-status", "no-status", "folder-cycle", "cover-not-image", "stream-xml",
        "bits-per-second" };
    // These are five counts, one id list and five operation sets; each needs its own branch in
    // both Set and Release.
    constexpr std::array<std::string_view, 11> ValueNames { "delay-ms", "stall-after", "drop-after",
        "cut-at", "fault-songs", "answer-500", "malformed", "refuse", "no-length", "trickle",
        "long-error" };

    // Only a whole non-negative decimal that fills the entire string is accepted. Inputs such as
    // "12ms", "-1", "" and values beyond long long all throw Format.
    long long ParseCount(std::string_view name, std::string_view value)
    {
        long long count = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
        if (error != std::errc() || end != value.data() + value.size() || count < 0)
            throw Failure(FailureKind::Format,
                std::string(name) + " takes a byte or millisecond count, not '" + std::string(value)
                    + "'");
        return count;
    }

    // Empty pieces are dropped, so "a,,b," gives {a,b}; only a list with no ids at all throws.
    std::vector<std::string> ParseIds(std::string_view name, std::string_view value)
    {
        std::vector<std::string> ids;
        while (!value.empty()) {
            auto comma = value.find(',');
            if (auto id = value.substr(0, comma); !id.empty())
                ids.emplace_back(id);
            value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        }
        if (ids.empty())
            throw Failure(FailureKind::Format, std::string(name) + " takes song ids");
        return ids;
    }

    // An unknown name throws immediately, a duplicate just sets the same bit again, and "all" sets
    // every bit.
    std::bitset<OperationCount> ParseOperations(std::string_view name, std::string_view value)
    {
        std::bitset<OperationCount> operations;
        while (!value.empty()) {
            auto comma = value.find(',');
            auto item = value.substr(0, comma);
            if (item == "all") {
                operations.set();
            } else if (auto operation = OperationNamed(item)) {
                operations.set(static_cast<std::size_t>(*operation));
            } else {
                throw Failure(FailureKind::Format,
                    std::string(name) + ": no operation is named '" + std::string(item) + "'");
            }
            value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        }
        if (operations.none())
            throw Failure(FailureKind::Format, std::string(name) + " takes operation names or all");
        return operations;
    }

    // Set and Release share this single lookup, and a null result means the name is not a flag.
    bool* Flag(FaultSwitches& switches, std::string_view name)
    {
        if (name == "ignore-range")
            return &switches.ignoreRange;
        if (name == "no-stamp")
            return &switches.noStamp;
        if (name == "upper-status")
            return &switches.upperStatus;
        if (name == "no-status")
            return &switches.noStatus;
        if (name == "folder-cycle")
            return &switches.folderCycle;
        if (name == "cover-not-image")
            return &switches.coverNotImage;
        if (name == "stream-xml")
            return &switches.streamXml;
        if (name == "bits-per-second")
            return &switches.bitsPerSecond;
        return nullptr;
    }

    std::bitset<OperationCount>* OperationSet(FaultSwitches& switches, std::string_view name)
    {
        if (name == "answer-500")
            return &switches.answer500;
        if (name == "malformed")
            return &switches.malformed;
        if (name == "refuse")
            return &switches.refuse;
        if (name == "no-length")
            return &switches.noLength;
        if (name == "trickle")
            return &switches.trickle;
        return nullptr;
    }

} // namespace

bool IsFlagSwitch(std::string_view name)
{
    for (auto flag : FlagNames)
        if (flag == name)
            return true;
    return false;
}

bool IsFaultSwitch(std::string_view name)
{
    if (IsFlagSwitch(name))
        return true;
    for (auto valued : ValueNames)
        if (valued == name)
            return true;
    return false;
}

// A parse error throws before anything is assigned, so the previous value stays in place. Set
// never bumps a generation, so threads already waiting are not affected.
void Faults::Set(std::string_view name, std::string_view value)
{
    std::lock_guard lock(mutex);
    if (auto flag = Flag(switches, name)) {
        *flag = value != "0" && value != "false";
        return;
    }
    if (auto operations = OperationSet(switches, name)) {
        *operations = ParseOperations(name, value);
        return;
    }
    if (name == "delay-ms") {
        switches.delayMs = ParseCount(name, value);
        return;
    }
    if (name == "stall-after") {
        switches.stallAfter = ParseCount(name, value);
        return;
    }
    if (name == "drop-after") {
        switches.dropAfter = ParseCount(name, value);
        return;
    }
    if (name == "cut-at") {
        switches.cutAt = ParseCount(name, value);
        return;
    }
    if (name == "fault-songs") {
        switches.faultSongs = ParseIds(name, value);
        return;
    }
    if (name == "long-error") {
        switches.longError = ParseCount(name, value);
        return;
    }
    throw Failure(FailureKind::Format, "no fault switch is named '" + std::string(name) + "'");
}

// An empty name restores FaultSwitches' defaults and bumps both generations, which frees every
// thread in Delay or Stall. Among the named switches, only delay-ms and stall-after bump a
// generation.
void Faults::Release(std::string_view name)
{
    std::lock_guard lock(mutex);
    if (name.empty()) {
        switches = FaultSwitches();
        ++stallGeneration;
        ++delayGeneration;
    } else if (auto flag = Flag(switches, name)) {
        *flag = false;
    } else if (auto operations = OperationSet(switches, name)) {
        operations->reset();
    } else if (name == "delay-ms") {
        switches.delayMs = 0;
        ++delayGeneration;
    } else if (name == "stall-after") {
        switches.stallAfter.reset();
        ++stallGeneration;
    } else if (name == "drop-after") {
        switches.dropAfter.reset();
    } else if (name == "cut-at") {
        switches.cutAt.reset();
    } else if (name == "fault-songs") {
        switches.faultSongs.clear();
    } else if (name == "long-error") {
        switches.longError = 0;
    } else {
        throw Failure(FailureKind::Format, "no fault switch is named '" + std::string(name) + "'");
    }
    // Every release wakes all waiters. Those whose generation has not changed re-check their
    // condition and keep waiting.
    changed.notify_all();
}

// Returns a copy, so a request can act on a consistent snapshot without holding the lock.
FaultSwitches Faults::Current() const
{
    std::lock_guard lock(mutex);
    return switches;
}

void Faults::Delay()
{
    std::unique_lock lock(mutex);
    if (switches.delayMs <= 0)
        return;
    // The generation is captured along with the delay, so releasing delay-ms, or releasing
    // everything, ends this wait early; Stop does too.
    auto generation = delayGeneration;
    Clock::WaitFor(changed, lock, std::chrono::milliseconds(switches.delayMs),
        [&] { return stopping || delayGeneration != generation; });
}

bool Faults::Stall()
{
    std::unique_lock lock(mutex);
    // The counter is raised and announced before waiting, so AwaitStalled sees each new arrival.
    // The call returns true when released and false when woken by Stop.
    auto generation = stallGeneration;
    ++stalled;
    changed.notify_all();
    changed.wait(lock, [&] { return stopping || stallGeneration != generation; });
    --stalled;
    return !stopping;
}

bool Faults::TrickleWait()
{
    std::unique_lock lock(mutex);
    // Sleeps for one second unless Stop comes first, and returns false once stopping is set.
    Clock::WaitFor(changed, lock, std::chrono::seconds(1), [&] { return stopping; });
    return !stopping;
}

bool Faults::AwaitStalled(int count, long long timeoutMs)
{
    std::unique_lock lock(mutex);
    // Real time, not the program's scaled time: this is a test's wait for a state, and its
    // time-out only catches a stall that never comes, which a loaded machine must not fake.
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // Stopping ends the wait immediately, and the check after the wait makes that case report
        // false, just like a time-out.
        return stopping || stalled >= count;
    }) && !stopping;
}

int Faults::Stalled() const
{
    std::lock_guard lock(mutex);
    return stalled;
}

void Faults::Stop()
{
    std::lock_guard lock(mutex);
    // Nothing resets stopping, and Release leaves it alone, so every later Stall returns false at
    // once.
    stopping = true;
    changed.notify_all();
}

} // namespace testserver
