#pragma once

#include "core/AppSettings.h"
#include "core/NavItem.h"
#include "core/TrustedCertificate.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The state files in the documents folder. Every operation takes a file name relative to the
// documents folder (DocumentsLayout.h) or an absolute path, which is used unchanged (callers
// build favourite paths with FileInFolder). Each call opens and closes its file itself; the
// only state kept between calls is the set of unreadable files below, under a lock of its own,
// so any thread may call them; two writers of one file at once are not expected.
//
// Savers replace the file atomically: on any failure the previous file stays as it was. They
// never fail toward the caller. Loaders never fail either: nothing (or, for the trusted
// certificates, an empty list) stands for a missing, unreadable or malformed file. A file that
// existed but could not be read is remembered for the rest of the run: before a saver (or
// DeleteStateFile) replaces it, it is renamed to its name + UnreadableSuffix, replacing an older
// one, and one console line says so; when that rename fails, nothing is saved.

inline constexpr std::string_view UnreadableSuffix = ".unreadable";

// The file a name stands for, or nothing when a relative name has a component that IsFileName
// refuses (such as ".."), so no name reaches outside the documents folder. Fails with Io when
// the documents folder cannot be made.
std::optional<std::filesystem::path> DocumentPath(const std::filesystem::path& fileName);

// Writes the settings list without passwords; the passwords go to the protected password store,
// one entry per profile (slot = 5 × record index + profile index), or live in memory for this
// run when no store answers. A failure is written to the console as one line (its text only).
void SaveSettingsProfiles(
    const std::vector<AppSettings>& list, const std::filesystem::path& fileName);

// The settings list, each profile's password taken from the protected store. A file written
// before passwords moved to the store still gives its passwords in clear (see
// MoveClearPasswordsToStore). An enumeration name that is no slot fails the whole read.
std::optional<std::vector<AppSettings>> LoadSettingsProfiles(const std::filesystem::path& fileName);

// Launch calls this after loading the settings. When the file still holds passwords in clear,
// they are put into the protected store; only when the store accepted every one is the file
// rewritten at once (atomically, the same list) without them, and the result is true.
// Otherwise the file is left as it is and one console line, without any password, says so.
bool MoveClearPasswordsToStore(const std::filesystem::path& fileName);

void SaveQueue(
    const std::vector<std::shared_ptr<NavItem>>& queue, const std::filesystem::path& fileName);
// Entries keep the entryId stored with them; an entry stored without one gets a fresh one. Their
// shown texts are cut as every entry's are (CutEntryTexts).
std::optional<std::vector<std::shared_ptr<NavItem>>> LoadQueue(
    const std::filesystem::path& fileName);

void SaveNavItem(const NavItem& item, const std::filesystem::path& fileName);
// Null for nothing. The shown texts are cut as every entry's are (CutEntryTexts).
std::shared_ptr<NavItem> LoadNavItem(const std::filesystem::path& fileName);

void SaveTrustedCertificates(
    const std::vector<TrustedCertificate>& list, const std::filesystem::path& fileName);
std::vector<TrustedCertificate> LoadTrustedCertificates(const std::filesystem::path& fileName);

// Deletes the file when it exists (an unreadable one is kept beside, as the savers do). Never
// fails toward the caller.
void DeleteStateFile(const std::filesystem::path& fileName);

// Removes what saves of the settings, the queue and the trusted certificates that were killed
// midway left in the documents folder. Launch calls it before anything is saved. Never fails.
void RemoveLeftoverSaveFiles();
