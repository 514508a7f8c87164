/*
 * Fetches the music server's XML replies and reads their status and error nodes. LoadXmlReply
 * turns one request into an XmlReply outcome and falls back to the cached document. SelectReply
 * wraps a parsed document for the prefixed queries that ReplyStatusPasses and ServerErrorText then
 * run.
 */
#include "core/XmlReply.h"

#include "core/ServerInterface.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

bool IsSecureAddress(std::string_view serverAddress)
{
    return platform::AsciiToLower(serverAddress).starts_with(SecureSchemePrefix);
}

XmlReply LoadXmlReply(std::string_view serverAddress, const std::string& requestAddress,
    std::optional<platform::XmlDocument> cached, const std::function<bool()>& certificateAccepted,
    const std::shared_ptr<const platform::CancellationSignal>& abandon)
{
    XmlReply reply;
    reply.document = std::move(cached);
    try {
        platform::HttpRequest request(requestAddress);
        request.SetTimeout(platform::XmlReplyTimeout);
        request.SetAbandonSignal(abandon);
        // The assignment happens only once the parse returns, so a throw from the load or the
        // parse leaves the cached document in place.
        reply.document = platform::XmlDocument::Parse(
            platform::LoadBody(request, platform::XmlReplyLimitBytes));
        // This test runs after a successful load, so a refused certificate answer overrides even a
        // fresh reply.
        if (certificateAccepted && IsSecureAddress(serverAddress) && !certificateAccepted()) {
            reply.outcome = XmlReplyOutcome::CertificateQuestion;
            return reply;
        }
    } catch (const platform::Failure& failure) {
        if (failure.Kind() == platform::FailureKind::Trust) {
            reply.outcome = XmlReplyOutcome::CertificateQuestion;
            return reply;
        }
        // Unreachable, slow or broken servers fall back to the cached answer.
    }
    reply.outcome = reply.document ? XmlReplyOutcome::Answer : XmlReplyOutcome::NoAnswer;
    return reply;
}

platform::XmlSelection SelectReply(const platform::XmlDocument& reply)
{
    return platform::XmlSelection(reply, QueryPrefix);
}

bool ReplyStatusPasses(const platform::XmlSelection& reply, std::string_view statusQuery)
{
    auto nodes = reply.Select(statusQuery);
    if (nodes.empty())
        return true;
    // Only the first selected node counts; any later status nodes are ignored.
    return platform::AsciiToLower(nodes.front().Value()) == SuccessValue;
}

std::optional<std::string> ServerErrorText(
    const platform::XmlSelection& reply, std::string_view errorMessageQuery)
{
    auto nodes = reply.Select(errorMessageQuery);
    if (nodes.empty())
        return std::nullopt;
    return nodes.front().Value();
}
