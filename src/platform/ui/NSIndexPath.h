#pragma once

#include <compare>
#include <cstddef>
#include <functional>

namespace platform {

// A row inside a section of a table. A plain value: tables hand them out and take them back by
// copy, so a delegate may keep one without keeping the table alive.
struct NSIndexPath {
    int section = 0;
    int row = 0;

    static NSIndexPath indexPathForRow(int row, int section)
    {
        return NSIndexPath { section, row };
    }

    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};

} // namespace platform

template <> struct std::hash<platform::NSIndexPath> {
    std::size_t operator()(const platform::NSIndexPath& path) const noexcept
    {
        return std::hash<long long>()((static_cast<long long>(path.section) << 32) ^ path.row);
    }
};
