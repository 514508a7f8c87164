#include "core/CertificateTrust.h"

#include "platform/foundation/Text.h"

#include <algorithm>

std::string CertificateText(std::span<const std::uint8_t> der)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(der.size() * 2);
    for (std::uint8_t byte : der) {
        text.push_back(Digits[byte >> 4]);
        text.push_back(Digits[byte & 0x0F]);
    }
    return text;
}

bool SameCertificateText(std::string_view a, std::string_view b)
{
    return platform::EqualsIgnoreAsciiCase(a, b);
}

bool AcceptsServerCertificate(std::span<const TrustedCertificate> trusted, std::string_view host,
    std::string_view certificateText, platform::PolicyErrors errors)
{
    if (errors == platform::PolicyErrors::None)
        return true;
    return std::any_of(trusted.begin(), trusted.end(), [&](const TrustedCertificate& entry) {
        return entry.host == host && SameCertificateText(entry.certificate, certificateText);
    });
}
