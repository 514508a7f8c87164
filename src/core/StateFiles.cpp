/*
 * Saves and loads the program's state files in the documents folder: the settings with their
 * server passwords, the play queue, a favourite item and the trusted certificates. Every save,
 * load and delete catches its own failures; loads then answer nothing, null or an empty list, and
 * saves write a console line. Reads go through ReadFile, which records in a shared set each file
 * that failed to read; the next replacement or deletion of such a file first renames it through
 * KeepUnreadable. Server passwords go to a password store under one slot per record and profile,
 * and loading fills empty ones back from it.
 */
#include "core/StateFiles.h"

#include "core/DocumentsLayout.h"
#include "core/FileNames.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Failure.h"
#include "platform/secrets/PasswordStore.h"
#include "platform/xml/AtomicFile.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlSerializer.h"

#include <array>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace {

// Each AppSettings holds server1 to server5; this count sets both the size of the arrays and the
// stride of the slots.
constexpr int ProfilesPerRecord = 5;

// Mutable pointers for loading, where stored passwords are filled in; the const overload serves
// saving and moving, which only read them.
std::array<ServerProfile*, ProfilesPerRecord> Profiles(AppSettings& settings)
{
    return { &settings.server1, &settings.server2, &settings.server3, &settings.server4,
        &settings.server5 };
}

std::array<const ServerProfile*, ProfilesPerRecord> Profiles(const AppSettings& settings)
{
    return { &settings.server1, &settings.server2, &settings.server3, &settings.server4,
        &settings.server5 };
}

// The password-store slot of one profile: record 1, profile 2 gives 1*5+2 = 7, so every profile of
// every record has its own slot.
int Slot(std::size_t record, std::size_t profile)
{
    return static_cast<int>(record * ProfilesPerRecord + profile);
}

// Unlike DocumentPath, a refused name throws here, so it reaches the caller's catch and nothing is
// written.
std::filesystem::path RequirePath(const std::filesystem::path& fileName)
{
    auto path = DocumentPath(fileName);
    if (!path)
        throw platform::Failure(
            platform::FailureKind::Io, "not a file name in the documents folder");
    return *path;
}

// The path of an existing file, or nothing.
std::optional<std::filesystem::path> ExistingFile(const std::filesystem::path& fileName)
{
    auto path = DocumentPath(fileName);
    std::error_code error;
    // The error_code overload does not throw; an existence check that fails is treated as a
    // missing file.
    if (!path || !std::filesystem::exists(*path, error))
        return std::nullopt;
    return path;
}

// The files that exist but could not be read in this run; guarded by unreadableMutex. The next
// replacement of such a file first keeps it beside, so a damaged byte costs no saved state.
std::mutex unreadableMutex;
std::set<std::filesystem::path> unreadableFiles;

// Called after every read through ReadFile: a successful read clears an earlier mark, so a file
// repaired by hand is no longer set aside.
void NoteReadable(const std::filesystem::path& path, bool readable)
{
    std::lock_guard lock(unreadableMutex);
    if (readable)
        unreadableFiles.erase(path);
    else
        unreadableFiles.insert(path);
}

// Before a file that could not be read is replaced or deleted: it becomes <name>.unreadable,
// replacing an older one. Fails with Io when it cannot be kept, so the caller replaces nothing.
void KeepUnreadable(const std::filesystem::path& path)
{
    std::lock_guard lock(unreadableMutex);
    // Files that were read without trouble, or not read at all in this run, are replaced in place.
    if (!unreadableFiles.contains(path))
        return;
    std::filesystem::path kept = path;
    kept += UnreadableSuffix;
    std::error_code error;
    std::filesystem::rename(path, kept, error);
    // A file that has vanished since it was read is not an error: the mark is dropped and nothing
    // is logged.
    if (error && error != std::errc::no_such_file_or_directory)
        throw platform::Failure(platform::FailureKind::Io,
            "cannot keep the unreadable " + path.filename().string() + ": " + error.message());
    // Reached only after a successful or moot rename; a rename that throws leaves the mark, so the
    // next replacement tries again.
    unreadableFiles.erase(path);
    if (!error)
        platform::ConsoleLine(path.filename().string() + " could not be read; it is kept as "
            + kept.filename().string());
}

template <typename T> T ReadFile(const std::filesystem::path& path)
{
    // Every failure is marked against the path and then rethrown, so each caller still decides
    // what a failed read means.
    try {
        T value = platform::XmlSerializer::ReadFile<T>(path);
        NoteReadable(path, true);
        return value;
    } catch (...) {
        NoteReadable(path, false);
        throw;
    }
}

// Gives the settings with only the passwords the file itself holds, before any store lookup;
// MoveClearPasswordsToStore depends on that.
std::vector<AppSettings> ReadSettingsAsStored(const std::filesystem::path& path)
{
    return ReadFile<std::vector<AppSettings>>(path);
}

// Saving must never cost the old file: an atomic replacement, failures dropped by the caller.
template <typename T> void WriteFile(const T& value, const std::filesystem::path& fileName)
{
    // The text is made before KeepUnreadable, so a value that cannot be serialized leaves an
    // unreadable file where it is.
    auto path = RequirePath(fileName);
    std::string text = platform::XmlSerializer::Write(value);
    KeepUnreadable(path);
    platform::WriteFileAtomically(path, text);
}

} // namespace

std::optional<std::filesystem::path> DocumentPath(const std::filesystem::path& fileName)
{
    // Absolute paths pass unchecked; a relative one must consist only of components accepted by
    // IsFileName and is placed under the documents folder.
    if (fileName.is_absolute())
        return fileName;
    // An empty path has no components for the loop to refuse, so it is refused here.
    if (fileName.empty())
        return std::nullopt;
    for (const auto& component : fileName) {
        if (!IsFileName(component.native()))
            return std::nullopt;
    }
    return platform::DocumentsFolder() / fileName;
}

void SaveSettingsProfiles(
    const std::vector<AppSettings>& list, const std::filesystem::path& fileName)
{
    try {
        auto path = RequirePath(fileName);
        // Passwords go to the store before the text is written; if the store throws, the settings
        // file is not replaced.
        platform::PasswordStore store(platform::DocumentsFolder());
        for (std::size_t record = 0; record < list.size(); ++record) {
            auto profiles = Profiles(list[record]);
            for (std::size_t profile = 0; profile < profiles.size(); ++profile)
                store.Store(Slot(record, profile), profiles[profile]->password);
        }
        std::string text = platform::XmlSerializer::Write(list);
        KeepUnreadable(path);
        platform::WriteFileAtomically(path, text);
    } catch (...) {
        platform::ConsoleFailureLine("the settings were not saved", std::current_exception());
    }
}

std::optional<std::vector<AppSettings>> LoadSettingsProfiles(const std::filesystem::path& fileName)
{
    try {
        auto path = ExistingFile(fileName);
        if (!path)
            return std::nullopt;
        // The read marks the file readable or not, so a failed parse here makes the next save keep
        // the damaged file beside the new one.
        auto list = ReadSettingsAsStored(*path);
        platform::PasswordStore store(platform::DocumentsFolder());
        for (std::size_t record = 0; record < list.size(); ++record) {
            auto profiles = Profiles(list[record]);
            for (std::size_t profile = 0; profile < profiles.size(); ++profile) {
                // A password still in the file in clear is what that file meant.
                if (profiles[profile]->password.empty())
                    profiles[profile]->password = store.Read(Slot(record, profile));
            }
        }
        return list;
    } catch (...) {
        // Any failure, whether in the parse or in the store, gives nothing, the same as a missing
        // file; the caller cannot tell them apart.
        return std::nullopt;
    }
}

// Returns true only when clear passwords were found, the store accepted every one of them, and the
// file was rewritten.
bool MoveClearPasswordsToStore(const std::filesystem::path& fileName)
{
    std::filesystem::path path;
    std::vector<AppSettings> list;
    try {
        auto existing = ExistingFile(fileName);
        if (!existing)
            return false;
        path = *existing;
        list = ReadSettingsAsStored(path);
    } catch (...) {
        return false; // an unreadable file holds nothing to move; loading gave the defaults
    }
    try {
        platform::PasswordStore store(platform::DocumentsFolder());
        bool found = false;
        bool allAccepted = true;
        for (std::size_t record = 0; record < list.size(); ++record) {
            // Read through const profiles: the list is written back exactly as read, relying on
            // the serializer to leave passwords out of the text.
            auto profiles = Profiles(std::as_const(list[record]));
            for (std::size_t profile = 0; profile < profiles.size(); ++profile) {
                const std::string& password = profiles[profile]->password;
                if (password.empty())
                    continue;
                found = true;
                // Every password is offered even after one is refused, yet a single refusal keeps
                // the file unchanged.
                if (!store.Store(Slot(record, profile), password))
                    allAccepted = false;
            }
        }
        if (!found)
            return false;
        if (!allAccepted) {
            platform::ConsoleLine("the settings file still holds server passwords in clear: no "
                                  "protected store took them, so the file is left as it is");
            return false;
        }
        // No KeepUnreadable here: the file was just read successfully, which cleared any mark on
        // it.
        platform::WriteFileAtomically(path, platform::XmlSerializer::Write(list));
        return true;
    } catch (...) {
        platform::ConsoleFailureLine(
            "the settings file still holds server passwords in clear", std::current_exception());
        return false;
    }
}

void SaveQueue(
    const std::vector<std::shared_ptr<NavItem>>& queue, const std::filesystem::path& fileName)
{
    try {
        // A queue may be long: its text goes to the file as it is made, never whole in memory,
        // and a queue saved unchanged costs no writing and flushing at exit.
        auto path = RequirePath(fileName);
        KeepUnreadable(path);
        // KeepUnreadable runs first, so a damaged queue file is renamed before the new text is
        // compared with it or replaces it.
        platform::ReplaceFileIfChanged(path, [&](const platform::FilePieces& write) {
            platform::XmlSerializer::Write(queue, write);
        });
    } catch (...) {
        platform::ConsoleFailureLine("the play queue was not saved", std::current_exception());
    }
}

std::optional<std::vector<std::shared_ptr<NavItem>>> LoadQueue(
    const std::filesystem::path& fileName)
{
    try {
        auto path = ExistingFile(fileName);
        if (!path)
            return std::nullopt;
        auto queue = ReadFile<std::vector<std::shared_ptr<NavItem>>>(*path);
        // Null entries stay in the list as read; only present entries go through CutEntryTexts.
        for (const auto& entry : queue)
            if (entry)
                CutEntryTexts(*entry);
        return queue;
    } catch (...) {
        return std::nullopt;
    }
}

void SaveNavItem(const NavItem& item, const std::filesystem::path& fileName)
{
    try {
        // WriteFile resolves the path itself, so a refused name also ends in the console line
        // below.
        WriteFile(item, fileName);
    } catch (...) {
        platform::ConsoleFailureLine("the favourite was not saved", std::current_exception());
    }
}

std::shared_ptr<NavItem> LoadNavItem(const std::filesystem::path& fileName)
{
    try {
        auto path = ExistingFile(fileName);
        if (!path)
            return nullptr;
        // The read value is wrapped for shared ownership, then its texts are cut as queue entries
        // are.
        auto item = std::make_shared<NavItem>(ReadFile<NavItem>(*path));
        CutEntryTexts(*item);
        return item;
    } catch (...) {
        return nullptr;
    }
}

void SaveTrustedCertificates(
    const std::vector<TrustedCertificate>& list, const std::filesystem::path& fileName)
{
    try {
        WriteFile(list, fileName);
    } catch (...) {
        platform::ConsoleFailureLine(
            "the trusted certificates were not saved", std::current_exception());
    }
}

std::vector<TrustedCertificate> LoadTrustedCertificates(const std::filesystem::path& fileName)
{
    try {
        auto path = ExistingFile(fileName);
        // A missing file gives an empty list, the same result as a file that failed to read.
        if (!path)
            return {};
        return ReadFile<std::vector<TrustedCertificate>>(*path);
    } catch (...) {
        return {};
    }
}

void DeleteStateFile(const std::filesystem::path& fileName)
{
    try {
        auto path = RequirePath(fileName);
        // A damaged file is renamed rather than removed; remove then finds nothing there and
        // returns false without throwing.
        KeepUnreadable(path);
        std::filesystem::remove(path);
    } catch (...) {
        // A file left behind takes room only: launch reads the queue file only while restoring.
        platform::DroppedFailure("removing a state file");
    }
}

void RemoveLeftoverSaveFiles()
{
    // Each file has its own try, so a failure on one does not keep the others' leftovers from
    // being removed.
    for (std::string_view name : { SettingsFile, QueueFile, TrustedCertificatesFile }) {
        try {
            platform::RemoveLeftoverTemporaryFiles(RequirePath(name));
        } catch (...) {
            // A leftover that stays only takes room; launch goes on.
            platform::DroppedFailure("removing a leftover save file");
        }
    }
}
