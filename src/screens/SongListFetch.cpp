#include "screens/SongListFetch.h"

#include "core/AppDelegate.h"
#include "core/ServerInterface.h"
#include "core/XmlReply.h"
#include "screens/AppAlerts.h"
#include "screens/ListReplyFetch.h"
#include "screens/SearchScreen.h"

using namespace platform;

namespace {

// The first element the status element query selects whose status is not the success value,
// letter case included; a missing status fails too.
std::optional<XmlNavigator> FailedStatusElement(const XmlSelection& reply)
{
    for (const XmlNavigator& element : reply.Select(StatusElementQuery)) {
        if (element.Attribute(StatusAttribute) != SuccessValue)
            return element;
    }
    return std::nullopt;
}

// The server's text on a failed element: the message of its first child element.
std::string FailureMessage(const XmlNavigator& element)
{
    for (const XmlNavigator& child : element.Children()) {
        if (child.IsElement())
            return child.Attribute(ErrorMessageAttribute)
                .value_or(std::string(ServerErrorWithoutMessage));
    }
    return std::string(ServerErrorWithoutMessage);
}

} // namespace

void FetchSongList(AppDelegate& app, const ServerAccount& account,
    const std::string& requestAddress, std::string_view songsQuery,
    const std::function<void()>& noAnswer, const std::function<void(SongList)>& show,
    const std::function<void(SongList)>& keepRead)
{
    // Collected here and handed over on the main thread, so the table never reads the list
    // while it grows.
    SongList songs;
    ListReplyFetch fetch;
    fetch.account = account;
    fetch.requestAddress = requestAddress;
    fetch.statusPasses = [](const XmlSelection& reply) { return !FailedStatusElement(reply); };
    fetch.elementsQuery = songsQuery;
    fetch.take = [&](const XmlNavigator& element) {
        try {
            songs.push_back(NavItemFromXml(element));
            return true;
        } catch (...) {
            // What was read so far is kept, but shown only by the table's next reload.
            return false;
        }
    };
    fetch.onNoAnswer = noAnswer;
    fetch.onRefused = [&](const XmlSelection& reply) {
        ShowServerErrorAlert(app, FailureMessage(*FailedStatusElement(reply)));
    };
    fetch.onStopped = [&] { keepRead(std::move(songs)); };
    fetch.onWalked = [&] { show(std::move(songs)); };
    FetchListReply(app, std::move(fetch));
}
