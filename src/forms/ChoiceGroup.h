#pragma once

#include <optional>
#include <string>

// Makes a root a choice list: its row then shows how many of its switches and checkboxes are on.
class ChoiceGroup {
public:
    explicit ChoiceGroup(std::optional<std::string> key)
        : groupKey(std::move(key))
    {
    }
    virtual ~ChoiceGroup() = default;

    std::optional<std::string> groupKey;
};
