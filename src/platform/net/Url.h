#pragma once

#include <string>
#include <string_view>

namespace platform {

// The host part of an absolute address ("scheme://[user@]host[:port]/..."), exactly as typed:
// letter case is kept and an IPv6 literal keeps its brackets. This is the one host function for
// both the configured server address and a request's address, so the two compare as texts.
// Throws a Failure (Format) when the address is not absolute or names no host. Any thread.
std::string HostOf(std::string_view url);

// Percent-encodes a UTF-8 text for use as one query value: every byte outside the unreserved
// characters (letters, digits, '-', '.', '_', '~') becomes %XX with upper-case digits, so no
// value can add parameters or change the address's structure. Any thread.
std::string EncodeQueryValue(std::string_view text);

// The address without the user information of its authority ("user:password@"), also when it
// has no scheme; everything else is kept as typed. The form from which names that others may read
// are made. Any thread.
std::string WithoutUserInfo(std::string_view url);

// The address without its query and fragment, and without any user information: the form that
// may appear in console lines and failure texts. Any thread.
std::string AddressForDisplay(std::string_view url);

} // namespace platform
