#pragma once

#include <string>
#include <string_view>

// The password travels in every request as PasswordPrefix followed by EncodePassword of it.
inline constexpr std::string_view PasswordPrefix = "enc:";

// Two lower-case hexadecimal digits per byte of the password's UTF-8 form, the form servers
// decode; the empty text for the empty password. Any thread.
std::string EncodePassword(std::string_view password);

// PasswordPrefix followed by EncodePassword: what a request carries. An empty password gives
// the prefix alone.
std::string EncodedPasswordField(std::string_view password);
