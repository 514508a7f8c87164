#pragma once

#include "platform/foundation/CancellationSignal.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlSelection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The road every XML reply of the music server takes: one GET with finite time-outs, parsed in
// one step, the cached answer as the fallback, and the certificate question when the secure
// connection was refused.

// The scheme name of the secure HTTP scheme; addresses are compared in lower case.
inline constexpr std::string_view SecureSchemePrefix = "https";

bool IsSecureAddress(std::string_view serverAddress);

enum class XmlReplyOutcome {
    Answer, // document holds the reply, or the cached answer when the server gave none
    CertificateQuestion, // ask the user about the server's certificate; show nothing else
    NoAnswer, // neither the server nor the cache gave an answer
};

struct XmlReply {
    XmlReplyOutcome outcome = XmlReplyOutcome::NoAnswer;
    std::optional<platform::XmlDocument> document;
};

// Asks for requestAddress and parses the reply, which must keep the pace of every whole-body
// load (see LoadBody). A parsed reply replaces `cached`. When the connection's certificate was
// refused, or the server address is secure and certificateAccepted() (read after the request; an
// empty function skips this test) is false, the outcome is the certificate question even with a
// cached answer. Any other failure of the request or the parse, a time-out and a set abandon signal
// included, is dropped in favour of `cached`. Blocks; never call it on the main thread. Never
// fails.
XmlReply LoadXmlReply(std::string_view serverAddress, const std::string& requestAddress,
    std::optional<platform::XmlDocument> cached, const std::function<bool()>& certificateAccepted,
    const std::shared_ptr<const platform::CancellationSignal>& abandon = nullptr);

// The reply prepared for the prefixed queries, the prefix bound to its own root's namespace.
platform::XmlSelection SelectReply(const platform::XmlDocument& reply);

// The status check: a status node whose value, in lower case, differs from the success value
// fails; a reply without a status node passes.
bool ReplyStatusPasses(const platform::XmlSelection& reply, std::string_view statusQuery);

// The server's error text: the first node the query selects, or nothing.
std::optional<std::string> ServerErrorText(
    const platform::XmlSelection& reply, std::string_view errorMessageQuery);
