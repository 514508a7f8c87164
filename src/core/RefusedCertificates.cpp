/*
 * Keeps the last refused certificate text for each host under one mutex; a new refusal for the
 * same host overwrites the old one.
 */
#include "core/RefusedCertificates.h"

void RefusedCertificates::Record(const std::string& host, std::string certificateText)
{
    std::lock_guard guard(lock);
    byHost.insert_or_assign(host, std::move(certificateText));
}

std::optional<std::string> RefusedCertificates::For(std::string_view host) const
{
    std::lock_guard guard(lock);
    auto found = byHost.find(host);
    if (found == byHost.end())
        return std::nullopt;
    // The optional is built from a copy of the stored text, so it stays valid after the lock is
    // released.
    return found->second;
}

void RefusedCertificates::Clear()
{
    std::lock_guard guard(lock);
    byHost.clear();
}
