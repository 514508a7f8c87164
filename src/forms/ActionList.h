#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// A list of parameterless actions raised in the order they were added; an element's Activated
// event. Main thread only.
class ActionList {
public:
    using Action = std::function<void()>;
    using ActionId = std::uint64_t;

    ActionId Add(Action action)
    {
        actions.emplace_back(++lastId, std::move(action));
        return lastId;
    }
    void Remove(ActionId id)
    {
        std::erase_if(actions, [id](const auto& entry) { return entry.first == id; });
    }
    bool IsEmpty() const { return actions.empty(); }

    // Calls every action; an action added or removed meanwhile takes effect at the next raise.
    void Raise() const
    {
        auto copy = actions;
        for (const auto& entry : copy)
            entry.second();
    }

private:
    std::vector<std::pair<ActionId, Action>> actions;
    ActionId lastId = 0;
};
