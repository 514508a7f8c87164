#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

// The stored description an object is rebuilt from: the attributes of its element in an
// interface file, by name.
class NSCoder {
public:
    NSCoder() = default;
    explicit NSCoder(std::map<std::string, std::string> values)
        : values(std::move(values))
    {
    }

    bool containsValueForKey(const std::string& key) const { return values.contains(key); }
    std::optional<std::string> decodeStringForKey(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    std::map<std::string, std::string> values;
};

} // namespace platform
