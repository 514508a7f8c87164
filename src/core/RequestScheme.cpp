/*
 * Builds request addresses by formatting a template's five placeholders with the account's values.
 * The three public functions differ only in how the fifth value is prepared before Fill receives
 * it.
 */
#include "core/RequestScheme.h"

#include "core/ServerInterface.h"
#include "platform/foundation/Text.h"
#include "platform/net/Url.h"

#include <vector>

namespace {

std::string Fill(std::string_view requestTemplate, const ServerAccount& account, std::string fifth)
{
    using platform::EncodeQueryValue;
    return platform::Format(requestTemplate,
        std::vector<std::string> { account.serverAddress, EncodeQueryValue(RequestConstant),
            EncodeQueryValue(account.userName), EncodeQueryValue(account.encodedPassword),
            std::move(fifth) });
}

} // namespace

std::string RequestAddress(std::string_view requestTemplate, const ServerAccount& account)
{
    // The fifth value is empty, since these templates end at {3}.
    return Fill(requestTemplate, account, {});
}

std::string IdRequestAddress(
    std::string_view requestTemplate, const ServerAccount& account, std::string_view id)
{
    return Fill(requestTemplate, account, platform::EncodeQueryValue(id));
}

std::string ParametersRequestAddress(
    std::string_view requestTemplate, const ServerAccount& account, std::string_view parameters)
{
    // Not encoded here: AppendParameter already encoded each value, and its '&' and '=' must stay
    // literal to separate the parameters.
    return Fill(requestTemplate, account, std::string(parameters));
}

void AppendParameter(std::string& parameters, std::string_view prefix, std::string_view value)
{
    parameters += prefix;
    parameters += platform::EncodeQueryValue(value);
}
