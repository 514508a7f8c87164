#include "forms/SettingsController.h"

#include "core/AppDelegate.h"

#include "core/DocumentsLayout.h"
#include "core/IndexAnswerCache.h"
#include "core/PasswordEncoding.h"
#include "core/SettingsConversions.h"
#include "core/StateFiles.h"
#include "forms/DialogViewController.h"
#include "forms/FormBinding.h"
#include "forms/SettingsScreen.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/Text.h"
#include "platform/runtime/RecordDescription.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"
#include "playback/AudioCache.h"

#include <clocale>
#include <filesystem>

using namespace platform;

namespace {

namespace fs = std::filesystem;

std::string LocaleNumber(double value)
{
    std::string text = ShortestText(value);
    const char* point = std::localeconv()->decimal_point;
    if (auto dot = text.find('.'); dot != std::string::npos && point && *point)
        text.replace(dot, 1, point);
    return text;
}

// A cache folder of the documents folder, made when missing.
fs::path MadeCacheFolder(std::string_view name)
{
    fs::path folder = DocumentsFolder() / name;
    fs::create_directories(folder);
    return folder;
}

std::int64_t CountFiles(const fs::path& folder)
{
    std::int64_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            ++count;
    return count;
}

// The address the settings file gave a slot before the form was shown; a slot outside the five
// has none.
std::string AddressOfSlot(const AppSettings& settings, ServerSlot slot)
{
    switch (slot) {
    case ServerSlot::Server1:
        return settings.server1.address;
    case ServerSlot::Server2:
        return settings.server2.address;
    case ServerSlot::Server3:
        return settings.server3.address;
    case ServerSlot::Server4:
        return settings.server4.address;
    case ServerSlot::Server5:
        return settings.server5.address;
    }
    return std::string();
}

// Deletes the folder's files that match the pattern, the folder and its subfolders staying. A
// folder that is a link is left alone: its files may lie anywhere.
void DeleteCacheFiles(const fs::path& folder, std::string_view pattern)
{
    if (!fs::is_directory(fs::symlink_status(folder)))
        return;
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // A link goes itself, never what it points at.
        auto status = entry.symlink_status();
        if (fs::is_directory(status))
            continue;
        if (MatchesWildcard(entry.path().filename().string(), pattern))
            doomed.push_back(entry.path());
    }
    for (const auto& file : doomed)
        fs::remove(file);
}

} // namespace

std::string CacheUsageText(std::int64_t audioFileCount, double totalBytes)
{
    std::string_view format = CacheSizeFormatKb;
    double unit = 1000;
    if (totalBytes > 1'000'000'000) {
        format = CacheSizeFormatGb;
        unit = 1'000'000'000;
    } else if (totalBytes > 1'000'000) {
        format = CacheSizeFormatMb;
        unit = 1'000'000;
    }
    return std::to_string(audioFileCount)
        + Format(format, { LocaleNumber(RoundHalfEven(totalBytes / unit, 1)) });
}

SettingsController::SettingsController(AppDelegate& app)
    : app(app)
    , model(app.model)
{
}

SettingsController::~SettingsController() = default;

void SettingsController::OnSettingsClicked(const Ref<Object>&)
{
    std::shared_ptr<AppSettings>& settings = app.settings;
    // The open form's rows point into the old record until its binding is released below.
    std::shared_ptr<AppSettings> previous = std::move(settings);
    auto loaded = LoadSettingsProfiles(SettingsFile);
    settings = loaded && !loaded->empty() ? std::make_shared<AppSettings>(loaded->front())
                                          : std::make_shared<AppSettings>();

    fs::path audioFolder = MadeCacheFolder(AudioCacheFolder);
    std::int64_t audioFiles = CountFiles(audioFolder);
    double total = double(GetDirectorySize(audioFolder));
    total += double(GetDirectorySize(MadeCacheFolder(CoverCacheFolder)));
    settings->cacheInfo = CacheUsageText(audioFiles, total);

    try {
        if (settingsBinding)
            settingsBinding->Release();
    } catch (...) {
        // A form left without applying is dropped whatever its rows do.
        DroppedFailure("closing the settings form unapplied");
    }
    settingsBinding.reset();
    previous.reset();

    settingsBinding = std::make_shared<FormBinding>(
        app.SharedAs<AppDelegate>(), RecordOf(*settings), std::string(SettingsTitle));
    settingsController = std::make_shared<DialogViewController>(settingsBinding->builtRoot, true);
    settingsController->AddDisappearing(
        [weakSelf = std::weak_ptr(app.SharedAs<AppDelegate>())](
            const std::shared_ptr<DialogViewController>& sender, const DisappearingEventArgs&) {
            if (auto self = weakSelf.lock())
                self->OnSettingsClosed(Ref<Object>(sender));
        });
    app.ncMain()->pushViewController(settingsController, true);
}

void SettingsController::OnSettingsClosed(const Ref<Object>&)
{
    std::shared_ptr<AppSettings>& settings = app.settings;
    try {
        // The form may only have gone under one of its own screens (a profile, the slot choice).
        if (app.ncMain()->topViewController() != app.vcNowPlaying() || !settings
            || !settingsBinding)
            return;
        const ServerSlot oldSlot = settings->selectedServer;
        const std::string oldAddress = AddressOfSlot(*settings, oldSlot);

        // A row whose value its member can't hold leaves the member as it was.
        settingsBinding->CollectValues();

        // The bound applies and is saved in whole units.
        settings->cacheLimitGb = float(RoundHalfEven(settings->cacheLimitGb, 0));
        app.ApplySettings(*settings);
        const ServerProfile profile = SelectedProfile(*settings);

        if (model.cacheLimitGb == 0)
            ClearCaches();
        // The passwords go to the protected store, never into the file.
        SaveSettingsProfiles({ *settings }, SettingsFile);
        app.RefreshQueueTable(false);

        // Compared as requests use them, so only a real change of server clears anything.
        if (settings->selectedServer != oldSlot
            || AddressWithoutTrailingSlash(profile.address)
                != AddressWithoutTrailingSlash(oldAddress)) {
            app.ClearQueueWithoutConfirmation();
            DeleteCacheFiles(MadeCacheFolder(AnswerCacheFolder), AnswerCachePattern);
        }

        // The next opening reads the record from the file again.
        settingsBinding.reset();
        settings.reset();
    } catch (...) {
        // What was applied stays applied; the rest is dropped.
        DroppedFailure("applying the settings form");
    }
}

void SettingsController::ClearCaches()
{
    try {
        for (std::string_view name : { AudioCacheFolder, CoverCacheFolder, AnswerCacheFolder })
            DeleteCacheFiles(DocumentsFolder() / name, CacheFilePattern);
        app.ncMain()->popToRootViewControllerAnimated(true);
    } catch (...) {
        // The caches stay as far as they got.
        DroppedFailure("clearing the caches");
    }
}
