/*
 * Keeps a server password per documents folder and slot in the desktop secret service through
 * libsecret. When that service does not answer, it falls back to a process-wide in-memory map.
 * Every operation holds one global mutex, which serialises libsecret calls and guards both the
 * availability state and the map. Each blocking call runs under an AnswerDeadline that cancels it
 * after the time-out. A bus error or time-out marks the store unavailable for the rest of the
 * process, after which Read and Store use memory only.
 */
#include "platform/secrets/PasswordStore.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

namespace {

    // Applies to each single libsecret call, so an unresponsive service delays one operation by at
    // most this long.
    constexpr auto AnswerTimeout = std::chrono::seconds(2);
    constexpr const char* ApplicationName = "calyxo";

    const SecretSchema* PasswordSchema()
    {
        // Built once. The entry with a null name ends the attribute list, as libsecret schemas
        // require.
        static const SecretSchema schema = [] {
            SecretSchema s {};
            s.name = "org.calyxo.ServerPassword";
            s.flags = SECRET_SCHEMA_NONE;
            s.attributes[0] = { "application", SECRET_SCHEMA_ATTRIBUTE_STRING };
            s.attributes[1] = { "documents", SECRET_SCHEMA_ATTRIBUTE_STRING };
            s.attributes[2] = { "slot", SECRET_SCHEMA_ATTRIBUTE_INTEGER };
            s.attributes[3] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
            return s;
        }();
        return &schema;
    }

    // Cancels a blocking call that takes longer than the answer time-out.
    class AnswerDeadline {
    public:
        // Starts a watchdog thread that waits until `finished` is set or the time-out passes. Only
        // in the second case does it set `expired` and cancel, which makes the pending call return
        // with an error.
        AnswerDeadline()
            : cancellable(g_cancellable_new())
            , watchdog([this] {
                std::unique_lock lock(mutex);
                // The cancel happens only if `finished` is still false when the wait ends.
                if (!Clock::WaitFor(cv, lock, AnswerTimeout, [&] { return finished; })) {
                    expired = true;
                    g_cancellable_cancel(cancellable);
                }
            })
        {
        }
        // Sets `finished` under the lock and wakes the watchdog, then joins it. The join must
        // precede the unref, because the thread may still be cancelling.
        ~AnswerDeadline()
        {
            {
                std::lock_guard lock(mutex);
                finished = true;
            }
            cv.notify_one();
            watchdog.join();
            g_object_unref(cancellable);
        }

        GCancellable* Cancellable() const { return cancellable; }
        // Read under the lock because the watchdog thread writes this flag.
        bool Expired()
        {
            std::lock_guard lock(mutex);
            return expired;
        }

    private:
        GCancellable* cancellable;
        std::mutex mutex;
        std::condition_variable cv;
        bool finished = false;
        bool expired = false;
        // Declared last so that the thread starts only after the mutex, condition variable and
        // flags it uses have been constructed.
        std::thread watchdog;
    };

    // Process-wide state: whether the protected store answers, and the in-memory passwords used
    // when it does not.
    struct StoreState {
        std::mutex mutex; // also serialises calls into the secret library
        enum class Availability { Unknown, Available, Unavailable };
        Availability availability = Availability::Unknown; // guarded by mutex
        // Keyed by folder and slot, so stores opened on different folders keep separate entries.
        std::map<std::pair<std::string, int>, std::string> inMemory; // guarded by mutex
    };

    StoreState& State()
    {
        // Allocated once and never deleted, so it stays usable during static destruction.
        static StoreState* state = new StoreState();
        return *state;
    }

    // Logs only on the transition to unavailable, not on every later failure.
    void MarkUnavailableLocked(StoreState& state)
    {
        if (state.availability == StoreState::Availability::Unavailable)
            return;
        state.availability = StoreState::Availability::Unavailable;
        ConsoleLine("no protected password store answers; server passwords are kept in memory for "
                    "this run only");
    }

    // Errors from the bus (no bus, no service, no answer) mean there is no store to ask. Any
    // other error (a locked collection, a refused prompt) concerns this one entry only.
    bool MeansNoStore(const GError* error, bool expired)
    {
        // A time-out counts as no store, even though the error it produces comes from the
        // cancellation.
        if (expired)
            return true;
        // Bus and I/O errors mean the service itself cannot be reached.
        return error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR;
    }

} // namespace

// Absolute and lexically normalised, so "docs" and "./docs/../docs" map to the same attribute
// value.
PasswordStore::PasswordStore(std::filesystem::path documentsFolder)
    : folder(std::filesystem::absolute(documentsFolder).lexically_normal().string())
{
}

std::string PasswordStore::Read(int slot)
{
    auto& state = State();
    // The lock is held across the blocking look-up, so a concurrent Store or Read waits up to the
    // time-out.
    std::lock_guard lock(state.mutex);
    // A password the store did not take this run is newer than anything the store holds.
    if (auto found = state.inMemory.find({ folder, slot }); found != state.inMemory.end())
        return found->second;
    // Once the store is unavailable, no further bus calls are made.
    if (state.availability == StoreState::Availability::Unavailable)
        return {};

    // Any error returns empty. Only bus or I/O errors and time-outs change availability: an error
    // about this entry alone leaves the state Unknown, so the next call asks again.
    AnswerDeadline deadline;
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(PasswordSchema(), deadline.Cancellable(), &error,
        "application", ApplicationName, "documents", folder.c_str(), "slot", slot, nullptr);
    if (error) {
        if (MeansNoStore(error, deadline.Expired()))
            MarkUnavailableLocked(state);
        g_error_free(error);
        return {};
    }
    // Any answer without an error marks the store available, including one that finds no entry.
    state.availability = StoreState::Availability::Available;
    if (!secret)
        return {};
    std::string password(secret);
    secret_password_free(secret);
    return password;
}

bool PasswordStore::Store(int slot, std::string_view password)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::string text(password);
    // Both Unknown and Available try the service; only Unavailable skips straight to memory.
    if (state.availability != StoreState::Availability::Unavailable) {
        AnswerDeadline deadline;
        GError* error = nullptr;
        gboolean accepted;
        // An empty password clears the service entry instead of storing an empty secret.
        if (text.empty()) {
            secret_password_clear_sync(PasswordSchema(), deadline.Cancellable(), &error,
                "application", ApplicationName, "documents", folder.c_str(), "slot", slot, nullptr);
            accepted = error == nullptr;
        } else {
            std::string label = "Calyxo server password, profile " + std::to_string(slot + 1);
            accepted = secret_password_store_sync(PasswordSchema(), SECRET_COLLECTION_DEFAULT,
                label.c_str(), text.c_str(), deadline.Cancellable(), &error, "application",
                ApplicationName, "documents", folder.c_str(), "slot", slot, nullptr);
        }
        // On success the in-memory copy is dropped, so Read returns the service's value from then
        // on.
        if (!error && accepted) {
            state.availability = StoreState::Availability::Available;
            state.inMemory.erase({ folder, slot });
            return true;
        }
        // Errors about this entry alone leave availability as it is, but still fall back to memory
        // below.
        if (error && MeansNoStore(error, deadline.Expired()))
            MarkUnavailableLocked(state);
        if (error)
            g_error_free(error);
    }
    // False tells the caller the password was only kept, or cleared, in memory for this run.
    if (text.empty())
        state.inMemory.erase({ folder, slot });
    else
        state.inMemory[{ folder, slot }] = std::move(text);
    return false;
}

// The lock is released before calling Read, because Read takes the same non-recursive mutex.
bool PasswordStore::IsProtected()
{
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (state.availability != StoreState::Availability::Unknown)
            return state.availability == StoreState::Availability::Available;
    }
    // Asking for an entry that may not exist settles whether the store answers.
    Read(0);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.availability == StoreState::Availability::Available;
}

} // namespace platform
