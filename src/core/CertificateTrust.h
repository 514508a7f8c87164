#pragma once

#include "core/TrustedCertificate.h"
#include "platform/net/HttpConnectionManager.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The text that identifies a server certificate: its DER bytes as the server sent them, two
// upper-case hexadecimal digits per byte, in byte order, no separators. Any thread.
std::string CertificateText(std::span<const std::uint8_t> der);

// Whether two text forms name the same certificate. Hexadecimal digits compare without regard
// to letter case, so a list saved with lower-case digits still matches.
bool SameCertificateText(std::string_view a, std::string_view b);

// The decision for one handshake. A certificate the platform's trust evaluation found no fault
// with is accepted; any other only when an entry names this very host (exact text, letter case
// included) together with this very certificate. Pure; any thread.
bool AcceptsServerCertificate(std::span<const TrustedCertificate> trusted, std::string_view host,
    std::string_view certificateText, platform::PolicyErrors errors);
