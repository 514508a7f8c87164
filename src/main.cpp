#include "core/AppEntry.h"
#include "platform/render/Screen.h"

int main(int argc, char* argv[])
{
    // The window (or, headless, the snapshot writer) stays installed for the whole run.
    auto screen = platform::render::Screen::Install(
        platform::render::ScreenOptions::FromEnvironment(argc, argv));
    return AppEntry::Main(argc, argv);
}
