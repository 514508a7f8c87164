#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The certificate last refused for each host. Connections to several servers (a redirect, a
// cover or a stream from elsewhere) may be refused at once on different threads; keeping the
// refusals apart lets the question about one host offer only what that host presented. Hosts
// are compared as texts, letter case included, as HostOf gives them. Any thread.
class RefusedCertificates {
public:
    void Record(const std::string& host, std::string certificateText);
    // The text form last refused for host, or nothing when none was.
    std::optional<std::string> For(std::string_view host) const;
    // Forgets every refusal, as a new run of the program starts with none (tests run several).
    void Clear();

private:
    mutable std::mutex lock;
    std::map<std::string, std::string, std::less<>> byHost; // guarded by lock
};
