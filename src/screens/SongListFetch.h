#pragma once

#include "core/NavItem.h"
#include "core/RequestScheme.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AppDelegate;

using SongList = std::vector<std::shared_ptr<NavItem>>;

// Asks the account's server for a list of songs (search results, a random list) and takes the
// outcome to the main thread, waiting for it there: nothing after the certificate question,
// noAnswer() without an answer, the server's error alert for a refused reply, else show(the
// songs). When an element of the reply can't be read, the songs before it go to keepRead()
// instead. A worker thread holding no monitor; failures come out to the caller.
void FetchSongList(AppDelegate& app, const ServerAccount& account,
    const std::string& requestAddress, std::string_view songsQuery,
    const std::function<void()>& noAnswer, const std::function<void(SongList)>& show,
    const std::function<void(SongList)>& keepRead);
