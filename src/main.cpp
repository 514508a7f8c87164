#include "app/AppEntry.h"
#include "platform/audio/AudioSession.h"
#include "platform/render/Screen.h"

int main(int argc, char* argv[])
{
    if (!AppEntry::PrepareProcess())
        return 1;
    // The window (or, headless, the snapshot writer) stays installed for the whole run.
    auto screen = platform::render::Screen::Install(
        platform::render::ScreenOptions::FromEnvironment(argc, argv));
    // Headphones plugged in or pulled out reach the audio session as route changes.
    if (const auto& window = screen->Window()) {
        window->SetAudioDeviceHandler([](bool added) {
            if (added)
                platform::OutputDeviceAdded();
            else
                platform::OutputDeviceRemoved();
        });
    }
    return AppEntry::Main(argc, argv);
}
