#pragma once

#include <string>

namespace platform {

// A failure handed to a delegate or handler instead of raised: the web view's load failure.
class NSError {
public:
    NSError(std::string domain, int code, std::string description)
        : errorDomain(std::move(domain))
        , errorCode(code)
        , description(std::move(description))
    {
    }

    const std::string& domain() const { return errorDomain; }
    int code() const { return errorCode; }
    const std::string& localizedDescription() const { return description; }

private:
    std::string errorDomain;
    int errorCode;
    std::string description;
};

} // namespace platform
