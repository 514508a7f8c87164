/*
 * Writes each byte of the password as two lower-case hex digits and puts PasswordPrefix in front
 * of them for the request field.
 */
#include "core/PasswordEncoding.h"

std::string EncodePassword(std::string_view password)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string encoded;
    encoded.reserve(password.size() * 2);
    for (char c : password) {
        // Converted to unsigned first, so a byte such as 0xc3 gives "c3" rather than a negative
        // shift and index.
        auto byte = static_cast<unsigned char>(c);
        encoded += Digits[byte >> 4];
        encoded += Digits[byte & 0x0f];
    }
    return encoded;
}

std::string EncodedPasswordField(std::string_view password)
{
    return std::string(PasswordPrefix) + EncodePassword(password);
}
