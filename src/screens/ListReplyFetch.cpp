/*
 * Runs one list fetch on a worker: the reply comes from the cache or the server, then
 * cancellation, certificate question, missing answer and status are checked in that order, each
 * ending the fetch with its own ListReplyEnd. A passing reply is walked through take(), with the
 * cache written before or after the walk. Each main-thread callback is posted and waited for.
 */
#include "screens/ListReplyFetch.h"

#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"
#include "core/XmlReply.h"
#include "platform/foundation/RunLoop.h"
#include "screens/AppAlerts.h"

using namespace platform;

namespace {

void PostIfAny(const std::function<void()>& action)
{
    if (action)
        RunLoop::Main().PostAndWait(action);
}

// The common road of an XML reply to the account's server (see LoadXmlReply). When the server's
// certificate needs the user's word, raises the certificate question and answers
// CertificateQuestion.
XmlReply LoadServerReply(AppDelegate& app, const ServerAccount& account,
    const std::string& requestAddress, std::optional<XmlDocument> cached,
    const std::shared_ptr<const CancellationSignal>& abandon)
{
    XmlReply reply = LoadXmlReply(
        account.serverAddress, requestAddress, std::move(cached),
        [] { return CertificateTrust::Shared().certificateAccepted.load(); }, abandon);
    if (reply.outcome == XmlReplyOutcome::CertificateQuestion)
        ShowCertificateAlert(app, account.serverAddress);
    return reply;
}

} // namespace

ListReplyEnd FetchListReply(AppDelegate& app, ListReplyFetch fetch)
{
    XmlReply reply;
    // No request: the cached answer alone decides between Answer and NoAnswer, and no certificate
    // question can arise.
    if (fetch.requestAddress.empty()) {
        reply.document = std::move(fetch.cached);
        reply.outcome = reply.document ? XmlReplyOutcome::Answer : XmlReplyOutcome::NoAnswer;
    } else {
        reply = LoadServerReply(
            app, fetch.account, fetch.requestAddress, std::move(fetch.cached), fetch.abandon);
    }
    // Checked after the load and before any callback, so an abandoned fetch shows nothing on the
    // main thread.
    if (fetch.abandon && fetch.abandon->IsCancelled())
        return ListReplyEnd::Abandoned;
    if (reply.outcome == XmlReplyOutcome::CertificateQuestion) {
        PostIfAny(fetch.onCertificateQuestion);
        return ListReplyEnd::CertificateQuestion;
    }
    if (reply.outcome == XmlReplyOutcome::NoAnswer) {
        PostIfAny(fetch.onNoAnswer);
        return ListReplyEnd::NoAnswer;
    }

    const XmlDocument& answer = *reply.document;
    XmlSelection selection = SelectReply(answer);
    if (fetch.statusPasses && !fetch.statusPasses(selection)) {
        // Capturing selection by reference holds because PostAndWait returns only after the
        // callback ran.
        if (fetch.onRefused)
            RunLoop::Main().PostAndWait([&] { fetch.onRefused(selection); });
        return ListReplyEnd::Refused;
    }

    if (fetch.writeCache && !fetch.writeCacheAfterWalk)
        fetch.writeCache(answer, selection);
    for (const XmlNavigator& element : selection.Select(fetch.elementsQuery)) {
        // A stopped walk returns before the late cache write, so with writeCacheAfterWalk the
        // older answer stays.
        if (!fetch.take(element)) {
            PostIfAny(fetch.onStopped);
            return ListReplyEnd::Stopped;
        }
    }
    if (fetch.writeCache && fetch.writeCacheAfterWalk)
        fetch.writeCache(answer, selection);
    PostIfAny(fetch.onWalked);
    return ListReplyEnd::Walked;
}
