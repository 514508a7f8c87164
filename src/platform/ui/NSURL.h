#pragma once

#include <memory>
#include <string>

namespace platform {

// An absolute address. Only what the web view needs: the text, its scheme and host.
class NSURL {
public:
    // Nothing when text is no absolute address (no scheme, or spaces and control characters
    // inside).
    static std::shared_ptr<NSURL> URLWithString(const std::string& text);

    const std::string& absoluteString() const { return text; }
    const std::string& scheme() const { return schemeText; }
    // Empty when the address names no host (for example a file address).
    const std::string& host() const { return hostText; }

private:
    NSURL() = default;

    std::string text;
    std::string schemeText;
    std::string hostText;
};

class NSURLRequest {
public:
    explicit NSURLRequest(std::shared_ptr<NSURL> url)
        : address(std::move(url))
    {
    }
    static std::shared_ptr<NSURLRequest> requestWithURL(std::shared_ptr<NSURL> url)
    {
        return std::make_shared<NSURLRequest>(std::move(url));
    }

    const std::shared_ptr<NSURL>& URL() const { return address; }

private:
    std::shared_ptr<NSURL> address;
};

} // namespace platform
