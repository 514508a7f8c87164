#pragma once

#include <string>
#include <string_view>

// The connection values every request carries, as the controller holds them: the server address
// without a trailing slash, the user name and the password already in its encoded form.
struct ServerAccount {
    std::string serverAddress;
    std::string userName;
    std::string encodedPassword;
};

// Request addresses: a template of ServerInterface.h filled with the account. The server address
// goes in as it stands; the request constant, the user name and the encoded password are each
// percent-encoded as one query value, so no typed text can add or change a parameter. Pure;
// any thread.

// An operation without a fifth value (index, playlists).
std::string RequestAddress(std::string_view requestTemplate, const ServerAccount& account);

// An id operation (folder, playlist entries, stream, cover image): the id is encoded as one
// query value, so a server id can never add a parameter either.
std::string IdRequestAddress(
    std::string_view requestTemplate, const ServerAccount& account, std::string_view id);

// Search and random songs: the fifth value is a ready run of parameters (see AppendParameter)
// and goes in as it is.
std::string ParametersRequestAddress(
    std::string_view requestTemplate, const ServerAccount& account, std::string_view parameters);

// Appends a literal prefix such as "&artist=" and the value encoded as one query value.
void AppendParameter(std::string& parameters, std::string_view prefix, std::string_view value);
