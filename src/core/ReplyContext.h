#pragma once

#include "core/RequestScheme.h"
#include "core/XmlReply.h"
#include "platform/foundation/BackgroundWorker.h"

#include <memory>
#include <optional>

// What a fetch's posted actions need of it: its worker (for the cancellation flag) and the
// reply prepared for the prefixed queries, when there is one; the fetch keeps it alive while
// they run.
struct ReplyContext {
    std::shared_ptr<platform::BackgroundWorker> worker;
    const platform::XmlSelection* reply = nullptr;
};
