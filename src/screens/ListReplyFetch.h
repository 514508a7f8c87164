#pragma once

#include "core/RequestScheme.h"
#include "platform/foundation/CancellationSignal.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlSelection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class AppDelegate;

// One list fetched the way every list is: the cached answer as the fallback, the request, its
// outcome, the status check, the walk over the list's elements, the cache write, and what the
// main thread is shown. The lists differ only in the members they set; an empty one is a step the
// list doesn't have.
struct ListReplyFetch {
    // Whose server is asked, and for what. An empty address asks nothing: the cached answer (or
    // none) is the list.
    ServerAccount account;
    std::string requestAddress;
    // The answer to fall back on when the server gives none.
    std::optional<platform::XmlDocument> cached;
    // Once set, gives up the request, and the fetch ends Abandoned without reading the reply.
    std::shared_ptr<const platform::CancellationSignal> abandon;

    // Whether the reply's status lets its list be read.
    std::function<bool(const platform::XmlSelection&)> statusPasses;
    // Keeps the answer for the next fetch, on the worker: before the walk, or with
    // writeCacheAfterWalk only once the walk has taken every element.
    std::function<void(const platform::XmlDocument&, const platform::XmlSelection&)> writeCache;
    bool writeCacheAfterWalk = false;

    // The list's elements, selected under the reply's namespace and handed to take() on the
    // worker in document order. take() answers false to stop the walk before that element.
    std::string elementsQuery;
    std::function<bool(const platform::XmlNavigator&)> take;

    // Run on the main thread, the worker waiting for each.
    std::function<void()> onCertificateQuestion; // the question itself is already raised
    std::function<void()> onNoAnswer;
    std::function<void(const platform::XmlSelection&)> onRefused;
    std::function<void()> onStopped; // take() stopped the walk
    std::function<void()> onWalked;
};

enum class ListReplyEnd { Abandoned, CertificateQuestion, NoAnswer, Refused, Stopped, Walked };

// Runs the fetch and tells how it ended. A worker thread holding no lock: it blocks on the server
// and on the main thread. Failures of the queries, of the members' functions and of the posts come
// out to the caller, with what ran before them done.
ListReplyEnd FetchListReply(AppDelegate& app, ListReplyFetch fetch);
