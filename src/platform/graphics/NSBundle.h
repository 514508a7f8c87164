#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The application's resources: the folder named by CALYXO_RESOURCES when that is set and not
// empty, otherwise resources/ beside the executable. It holds interface/ (interface files) and
// images/ (images drawn by the build). Read-only; any thread.
class NSBundle {
public:
    // Fixed at first use.
    static const NSBundle& mainBundle();

    explicit NSBundle(std::filesystem::path root);

    const std::filesystem::path& bundlePath() const { return root; }
    // directory/name.type inside the bundle (type may be empty: no extension), or nothing when
    // no such file exists.
    std::optional<std::filesystem::path> pathForResource(
        std::string_view name, std::string_view type, std::string_view directory = {}) const;

private:
    std::filesystem::path root;
};

// NSBundle::mainBundle().bundlePath().
inline const std::filesystem::path& BundlePath() { return NSBundle::mainBundle().bundlePath(); }

// The points-to-pixels factor of the window (2 unless set). imageNamed: picks @2x files by it.
double MainScreenScale();
// A scale that is not finite or not above zero is ignored.
void SetMainScreenScale(double scale);

} // namespace platform
