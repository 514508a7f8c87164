/*
 * Finds the application's resource folder once and looks up files inside it; it also holds the
 * process-wide screen scale. mainBundle resolves the root through FindBundle on its first call,
 * and that root is then fixed. pathForResource only joins the parts and checks that a regular file
 * exists there. The scale is atomic, so any thread may read or set it without a lock.
 */
#include "platform/graphics/NSBundle.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {

namespace {

    std::filesystem::path FindBundle()
    {
        if (const char* overridden = std::getenv("CALYXO_RESOURCES"); overridden && *overridden)
            return overridden;
        std::error_code error;
        // When the link cannot be read, the root falls back to a relative resources path, resolved
        // against the working directory at each lookup.
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return "resources";
        return executable.parent_path() / "resources";
    }

    std::atomic<double> screenScale { 2 };

} // namespace

NSBundle::NSBundle(std::filesystem::path root)
    : root(std::move(root))
{
}

const NSBundle& NSBundle::mainBundle()
{
    // Never destroyed: workers still loading images while the process exits may read it.
    static const NSBundle& bundle = *new NSBundle(FindBundle());
    return bundle;
}

std::optional<std::filesystem::path> NSBundle::pathForResource(
    std::string_view name, std::string_view type, std::string_view directory) const
{
    std::string file(name);
    // An empty type adds no dot, so ("list", "") looks for list itself, while ("star", "png")
    // looks for star.png.
    if (!type.empty())
        file.append(".").append(type);
    const std::filesystem::path path = root / std::filesystem::path(directory) / file;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return path;
}

double MainScreenScale() { return screenScale.load(); }

void SetMainScreenScale(double scale)
{
    // A NaN, infinite, zero or negative scale leaves the last stored value, 2 at start, in place.
    if (std::isfinite(scale) && scale > 0)
        screenScale.store(scale);
}

} // namespace platform
