#pragma once

#include "core/SettingsEntry.h"

#include <memory>

class AppDelegate;
struct AppModel;
class DialogViewController;
class FormBinding;

// The settings screen: a form generated from the settings record, applied to the controller
// (AppDelegate::ApplySettings, as launch applies the file) and saved when the user goes back to
// the queue screen. Touches the controller's settings record, ncMain and vcNowPlaying, the
// queue table, the cache folders and the model's cache bound. Main thread.
class SettingsController : public SettingsEntry {
public:
    explicit SettingsController(AppDelegate& app);
    ~SettingsController() override;

    // btnSettings: the form of the record in the settings file (defaults without one), with a
    // fresh cache usage text, pushed on ncMain. A form left open before is released.
    void OnSettingsClicked(const platform::Ref<platform::Object>& sender) override;
    // The form disappears: once the queue screen is on top again, the edited values are applied
    // to the controller and saved; a change of the server in use clears the queue and the index
    // answers. Failures end it silently, with what was done kept.
    void OnSettingsClosed(const platform::Ref<platform::Object>& sender) override;
    // Deletes the files of the audio, cover and answer caches (only those folders' own files),
    // then back to the queue screen. Failures end it silently.
    void ClearCaches() override;

    // The open settings form.
    std::shared_ptr<FormBinding> settingsBinding;
    std::shared_ptr<DialogViewController> settingsController;

private:
    AppDelegate& app; // owns this controller
    AppModel& model; // app's shared model
};
