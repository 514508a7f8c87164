#pragma once

// Helpers shared by the network test files.

#include "platform/foundation/Clock.h"
#include "platform/foundation/Failure.h"
#include "platform/net/HttpResponse.h"

#include <functional>
#include <memory>
#include <string>

namespace nettest {

// Bytes whose value depends on their offset, so a shifted or repeated range shows.
inline std::shared_ptr<const std::string> PatternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131u + i / 256u) & 0xFFu);
    return std::make_shared<const std::string>(std::move(bytes));
}

inline std::string ReadAll(platform::HttpResponse& response, std::size_t chunk = 16384)
{
    std::string body;
    std::string buffer(chunk, '\0');
    while (std::size_t n = response.Read(buffer.data(), chunk)) {
        if (n > chunk)
            throw std::logic_error("a read returned more than asked for");
        body.append(buffer.data(), n);
    }
    return body;
}

// The failure an action throws; fails the test when it throws none.
inline platform::Failure FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::Failure& failure) {
        return failure;
    }
    throw std::logic_error("the action did not fail");
}

} // namespace nettest
