#pragma once

#include "forms/ChoiceGroup.h"

// A choice list of radio rows; its root's row shows the chosen row's summary.
class RadioChoiceGroup : public ChoiceGroup {
public:
    explicit RadioChoiceGroup(int selected)
        : ChoiceGroup(std::nullopt)
        , selectedIndex(selected)
    {
    }
    RadioChoiceGroup(std::optional<std::string> key, int selected)
        : ChoiceGroup(std::move(key))
        , selectedIndex(selected)
    {
    }

    // The position of the chosen radio row among all radio rows of the root, in order.
    int selectedIndex;
};
