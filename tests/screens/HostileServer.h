/*
 * Helpers shared by the hostile-server tests. They read one XPath value from a reply and count
 * UTF-8 code points. A fixture launches the program against a fixture server given command-line
 * switches, then reads its busy state, navigation depth and visible alert, always through the
 * driver's Run.
 */
#pragma once

// The launched program against a fixture server given fault switches, for the tests of servers
// that trickle, flood or change under a fetch.

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/IndexAnswerCache.h"
#include "core/XmlReply.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TestServer.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIToolbar.h"
#include "platform/xml/XmlSelection.h"
#include "screens/Alerts.h"
#include "screens/ViewControllerForList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hostile {

namespace fs = std::filesystem;
using namespace platform;

inline std::string FirstValue(const std::string& reply, const std::string& query)
{
    auto nodes = SelectReply(XmlDocument::Parse(reply)).Select(query);
    // Parses the reply and applies the query through SelectReply; the result is an empty string
    // when no node matches.
    return nodes.empty() ? std::string() : nodes.front().Value();
}

inline std::size_t CodePoints(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

class HostileServerTest : public fixtures::LaunchedAgainstServer {
protected:
    void LaunchWith(std::vector<std::string> serverArguments)
    {
        fixtures::TestServerOptions options;
        // Only the server's arguments are set; the other options keep their defaults.
        options.arguments = std::move(serverArguments);
        Launch(std::move(options));
    }

    void TapIndex()
    {
        driver->Click(driver->Run([&] { return app->btnArtists(); }));
    }

    bool Busy()
    {
        return driver->Run([&] {
            // Busy if any one of these holds: the dark overlay shows, the wait icon spins, or the
            // queue toolbar ignores touches.
            return !app->darkOverlayMain()->isHidden() || app->waitIconMain()->isAnimating()
                || !app->toolbarQueue()->isUserInteractionEnabled();
        });
    }

    bool IndexListShown()
    {
        return driver->Run([&] {
            auto levels = app->ncMain()->viewControllers();
            // True only with exactly two navigation levels and a list controller on top.
            return levels.size() == 2
                && std::dynamic_pointer_cast<ViewControllerForList>(levels.back()) != nullptr;
        });
    }

    std::optional<std::string> AlertMessage()
    {
        return driver->Run([]() -> std::optional<std::string> {
            auto alert = UIAlertView::VisibleAlert();
            if (!alert)
                return std::nullopt;
            // nullopt means no alert is visible, and an empty string means an alert with no
            // message.
            return alert->message().value_or("");
        });
    }
};

} // namespace hostile
