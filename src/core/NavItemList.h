#pragma once

#include "core/NavItem.h"
#include "platform/foundation/Monitor.h"

#include <memory>
#include <vector>

// A list of entries that several threads edit, locked as one object (the play queue). Hold
// `monitor` for every read or change of `items`, and never while waiting for the main thread.
struct NavItemList {
    platform::Monitor monitor;
    std::vector<std::shared_ptr<NavItem>> items; // guarded by monitor
};
