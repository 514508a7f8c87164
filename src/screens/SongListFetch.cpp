#include "screens/SongListFetch.h"

#include "core/AppDelegate.h"
#include "core/ServerInterface.h"
#include "core/XmlReply.h"
#include "platform/foundation/RunLoop.h"
#include "screens/SearchScreen.h"

using namespace platform;

void FetchSongList(AppDelegate& app, const ServerAccount& account,
    const std::string& requestAddress, std::string_view songsQuery,
    const std::function<void()>& noAnswer, const std::function<void(SongList)>& show,
    const std::function<void(SongList)>& keepRead)
{
    XmlReply reply = app.LoadServerReply(account, requestAddress, std::nullopt);
    if (reply.outcome == XmlReplyOutcome::CertificateQuestion)
        return;
    if (reply.outcome == XmlReplyOutcome::NoAnswer) {
        RunLoop::Main().PostAndWait([&] { noAnswer(); });
        return;
    }

    XmlSelection selection = SelectReply(*reply.document);
    if (!ReplyStatusPasses(selection, StatusQuery)) {
        std::string message = ServerErrorText(selection, ErrorMessageQuery)
                                  .value_or(std::string(ServerErrorWithoutMessage));
        RunLoop::Main().PostAndWait([&] { app.ShowServerErrorAlert(message); });
        return;
    }

    // Collected here and handed over on the main thread, so the table never reads the list
    // while it grows.
    SongList songs;
    try {
        for (const XmlNavigator& element : selection.Select(songsQuery))
            songs.push_back(NavItemFromXml(element));
    } catch (...) {
        // What was read so far is kept, but shown only by the table's next reload.
        RunLoop::Main().PostAndWait([&] { keepRead(std::move(songs)); });
        return;
    }
    RunLoop::Main().PostAndWait([&] { show(std::move(songs)); });
}
