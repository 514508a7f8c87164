#pragma once

#include "core/NavItem.h"

#include <memory>
#include <vector>

// The entries of one list level, shared by reference between the level's screen, its data
// source and its delegate (and, for the index, with the controller that fills it).
using SharedNavItems = std::shared_ptr<std::vector<std::shared_ptr<NavItem>>>;
