// Server requests as the controller makes them, and the index fetch: the index from the server
// (or its cached answer) into indexItems. Showing the list and the fetch's alerts is in
// src/screens/AppDelegateIndexList.cpp.

#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"

#include "core/DocumentsLayout.h"
#include "core/IndexAnswerCache.h"
#include "core/ListReplyFetch.h"
#include "core/ServerInterface.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"

using namespace platform;

ServerAccount AppDelegate::Account() const
{
    std::lock_guard lock(accountMutex);
    return account;
}

void AppDelegate::SetAccount(ServerAccount account)
{
    std::lock_guard lock(accountMutex);
    this->account = std::move(account);
}

XmlReply AppDelegate::LoadServerReply(const ServerAccount& account,
    const std::string& requestAddress, std::optional<XmlDocument> cached,
    const std::shared_ptr<const CancellationSignal>& abandon)
{
    XmlReply reply = LoadXmlReply(
        account.serverAddress, requestAddress, std::move(cached),
        [] { return CertificateTrust::Shared().certificateAccepted.load(); }, abandon);
    if (reply.outcome == XmlReplyOutcome::CertificateQuestion)
        ShowCertificateAlert(account.serverAddress);
    return reply;
}

void AppDelegate::FetchArtistIndex(
    BackgroundWorker& worker, BackgroundWorker::DoWorkEventArgs& args)
{
    AutoreleasePool pool;
    try {
        ReplyContext context { worker.shared_from_this() };
        // Filled here and handed to indexItems on the main thread, so a fetch started after a
        // cancel never has to wait for the abandoned one to stop touching the list.
        std::vector<std::shared_ptr<NavItem>> entries;
        // A later fetch owns indexItems (and the screen) once it has started.
        auto handOver = [&](bool show) {
            if (indexWorker.get() != &worker)
                return;
            indexItems = std::move(entries);
            if (show)
                ShowArtistIndexList(context);
        };
        RunLoop::Main().PostAndWait([&] { handOver(false); });

        const ServerAccount account = Account();
        std::filesystem::path folder = DocumentsFolder() / AnswerCacheFolder;
        ListReplyFetch fetch;
        fetch.account = account;
        fetch.requestAddress = RequestAddress(IndexRequestTemplate, account);
        fetch.cached = ReadCachedIndexAnswer(folder, account.serverAddress);
        fetch.abandon = worker.Cancellation();
        fetch.statusPasses
            = [](const XmlSelection& reply) { return ReplyStatusPasses(reply, StatusQuery); };
        fetch.writeCache = [&](const XmlDocument& answer, const XmlSelection& reply) {
            auto stamps = reply.Select(IndexStampQuery);
            if (stamps.empty())
                return;
            try {
                WriteIndexAnswer(
                    folder, account.serverAddress, stamps.front().Value(), answer.OuterXml());
            } catch (const Failure&) {
                // The list is shown without a cached copy.
            }
        };
        fetch.elementsQuery = IndexEntryNamesQuery;
        fetch.take = [&](const XmlNavigator& name) {
            if (worker.CancellationPending())
                return false;
            entries.push_back(std::make_shared<NavItem>(name.Value()));
            return true;
        };
        fetch.onNoAnswer = [&] { ShowIndexNoAnswerAlert(context); };
        fetch.onRefused = [&](const XmlSelection& reply) {
            context.reply = &reply;
            ShowIndexErrorAlert(context);
        };
        fetch.onStopped = [&] { handOver(false); };
        fetch.onWalked = [&] { handOver(true); };

        ListReplyEnd end = FetchListReply(*this, std::move(fetch));
        if (end == ListReplyEnd::Abandoned || end == ListReplyEnd::Stopped)
            args.Cancel = true;
    } catch (...) {
        // The fetch ends without a list; the completion leaves the busy state.
    }
}
