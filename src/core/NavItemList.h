#pragma once

#include "core/NavItem.h"
#include "platform/foundation/Monitor.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A list of entries that several threads edit, locked as one object (the play queue). Hold
// `monitor` for every read or change of `items`, and never while waiting for the main thread.
// Count and EntryAt take it themselves, for the reads that need nothing else under it.
struct NavItemList {
    // The number of entries. Any thread holding no lock but this monitor.
    std::int32_t Count() const
    {
        std::lock_guard lock(monitor);
        return static_cast<std::int32_t>(items.size());
    }
    // The entry at index, or nothing when index is outside the list. Any thread holding no lock
    // but this monitor.
    std::shared_ptr<NavItem> EntryAt(std::int32_t index) const
    {
        std::lock_guard lock(monitor);
        if (index < 0 || static_cast<std::size_t>(index) >= items.size())
            return nullptr;
        return items[static_cast<std::size_t>(index)];
    }

    mutable platform::Monitor monitor;
    std::vector<std::shared_ptr<NavItem>> items; // guarded by monitor
};
