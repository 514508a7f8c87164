#pragma once

#include "platform/foundation/Ref.h"

namespace platform {
class Object;
} // namespace platform

// The settings screen as the rest of the program reaches it: the settings button, the form's
// disappearance and the emptying of the caches. Made by the composition root (src/app); its one
// implementation is forms/SettingsController.h. Main thread.
class SettingsEntry {
public:
    virtual ~SettingsEntry() = default;

    virtual void OnSettingsClicked(const platform::Ref<platform::Object>& sender) = 0;
    virtual void OnSettingsClosed(const platform::Ref<platform::Object>& sender) = 0;
    virtual void ClearCaches() = 0;
};
