#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The passwords of the server profiles, one per profile slot, kept in the desktop's protected
// secret store (the Secret Service). Entries are keyed by the application, the absolute path of
// the documents folder and the slot, so two documents folders never share a password.
//
// When no Secret Service answers (no session bus, no service, or no answer within 2 s), the store
// keeps passwords in memory for the rest of the run and says so in one console line; a password
// is never written anywhere in clear and never appears in a console line.
//
// Safe from any thread; calls may block for up to the answer time-out.
class PasswordStore {
public:
    explicit PasswordStore(std::filesystem::path documentsFolder);

    // The slot's password; empty when there is none, the store is locked or does not answer.
    std::string Read(int slot);

    // Stores the slot's password, replacing the old one (an empty one removes the entry). True
    // when the protected store accepted it; false when it lives only in memory for this run.
    bool Store(int slot, std::string_view password);

    // Whether the protected store answers (asked once per run).
    bool IsProtected();

private:
    std::string folder;
};

} // namespace platform
