// The stream worker: one per started player, feeding it from the audio cache or the server, and
// fetching the next entry ahead while it plays.

#include "core/AppDelegate.h"

#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "core/SettingsConversions.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"
#include "playback/AudioCache.h"
#include "playback/StartRequest.h"
#include "playback/StreamWorker.h"
#include "playback/StreamingPlayback.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::BackgroundWorker;
using platform::Clock;
using platform::Failure;
using platform::FailureKind;

namespace {

using Player = std::shared_ptr<StreamingPlayback>;

// The screens belong to the main thread; once its loop is gone there is nothing left to show.
void OnMainThread(const std::function<void()>& action)
{
    try {
        platform::RunLoop::Main().PostAndWait(action);
    } catch (const Failure&) {
    }
}

bool IsCurrentOrNext(AppDelegate& app, const Player& streamed)
{
    return app.IsCurrentOrNextPlayer(streamed);
}

// Shown when the main thread comes to it: the stream's request must not wait for a frame.
void OnMainThreadLater(std::function<void()> action)
{
    platform::RunLoop::Main().Post([action = std::move(action)] {
        try {
            action();
        } catch (const Failure&) {
        }
    });
}

// Taken by a download to make its track's partial file, and again for its last look at the file
// with the rename or removal that follows. A player is shut down before the player that replaces
// it starts its download, so under this lock a download let go either makes its file before its
// successor replaces it, or finds itself shut down and leaves the file alone.
std::mutex partialFilesMutex;

// The audio cache folder, made when missing; nothing when the documents folder is unusable, and
// then the track simply streams.
std::optional<fs::path> EnsureAudioCacheFolder()
{
    try {
        fs::path folder = AudioCacheFolderPath();
        std::error_code error;
        fs::create_directories(folder, error);
        return folder;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// A file descriptor closed on every path.
class FileHandle {
public:
    explicit FileHandle(int fd = -1)
        : fd(fd)
    {
    }
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int Get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }
    void Reset(int newFd)
    {
        Close();
        fd = newFd;
    }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    int fd;
};

// Fills the buffer as far as the file goes; -1 on a read error.
long ReadFull(int fd, std::uint8_t* buffer, std::size_t capacity)
{
    std::size_t filled = 0;
    while (filled < capacity) {
        ssize_t n = ::read(fd, buffer + filled, capacity - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += std::size_t(n);
    }
    return long(filled);
}

// The file a download writes until it completes. Remembers which file it made, because another
// download of the same track may replace it, or an eviction delete it, while this one runs.
class PartialFile {
public:
    void Create(const fs::path& path)
    {
        inUse.emplace(path);
        handle.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        struct stat made { };
        if (!handle || ::fstat(handle.Get(), &made) != 0) {
            Close();
            return;
        }
        device = made.st_dev;
        inode = made.st_ino;
        created = true;
    }

    // The rest of the download is not kept (a failed write, a body that is no track).
    void Abandon() { intact = false; }

    void Append(const std::uint8_t* data, std::size_t count)
    {
        if (Writing())
            body.Add(data, count);
        while (handle && intact && count > 0) {
            ssize_t n = ::write(handle.Get(), data, count);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                intact = false;
                return;
            }
            data += n;
            count -= std::size_t(n);
        }
    }

    void Close()
    {
        handle.Close();
        inUse.reset();
    }
    bool Writing() const { return handle && intact; }
    // All of it was written, and it is an MP3 file and nothing else.
    bool Intact() const { return created && intact && body.OnlyFramesAndTags(); }
    // Whether the path still names the file this download made.
    bool StillAt(const fs::path& path) const
    {
        struct stat now { };
        return created && ::stat(path.c_str(), &now) == 0 && now.st_dev == device
            && now.st_ino == inode;
    }

private:
    std::optional<CacheFileInUse> inUse;
    FileHandle handle;
    Mp3BodyCheck body;
    bool created = false;
    bool intact = true;
    dev_t device = 0;
    ino_t inode = 0;
};

// Ends the transfer whichever way an attempt leaves.
struct ClosesResponse {
    platform::HttpResponse& response;
    ~ClosesResponse() { response.Close(); }
};

// Reads the next body bytes into chunk, past the leading bytes still to skip; 0 at the end of
// the body.
std::size_t ReadChunk(platform::HttpResponse& response, std::uint8_t* chunk, std::int64_t& skip)
{
    for (;;) {
        std::size_t n = response.Read(chunk, StreamChunkBytes);
        if (n == 0 && skip > 0)
            throw Failure(FailureKind::Network,
                "The server's answer ended before the part of the track already received");
        if (skip == 0 || n == 0)
            return n;
        if (std::int64_t(n) <= skip) {
            skip -= std::int64_t(n);
            continue;
        }
        std::size_t kept = n - std::size_t(skip);
        std::memmove(chunk, chunk + skip, kept);
        skip = 0;
        return kept;
    }
}

// One download of a track into its player: the attempts and what they learnt.
class Download {
public:
    Download(AppDelegate& app, const Player& streamed, PartialFile& cacheFile)
        : app(app)
        , account(app.Account())
        , streamed(streamed)
        , cacheFile(cacheFile)
        , chunk(StreamChunkBytes)
    {
    }

    void Run()
    {
        int attempt = 0;
        while (attempt < StreamAttempts && !streamed->disposed) {
            ++attempt;
            AttemptEnd end = AttemptEnd::Failed;
            try {
                end = Attempt();
            } catch (const Failure&) {
                failure = std::current_exception();
            }
            // Whatever came of the first attempt, the start need not hold its cover back longer.
            streamed->MarkSourceAnswered();
            if (end == AttemptEnd::Left)
                return;
            if (end == AttemptEnd::Over)
                attempt = StreamAttempts;
            if (attempt < StreamAttempts || streamed->holdPaused)
                Clock::Sleep(RetryDelay);
            // Nothing came at all: the controller moves on, unless it already let this player go.
            if (attempt >= StreamAttempts && received == 0 && !movedOn && !streamed->disposed) {
                complete = false;
                MarkUnfetched(failure);
                if (!streamed->holdPaused)
                    app.OnPlayerFinished(streamed);
            }
        }
    }

    std::int64_t Received() const { return received; }
    // The last body read to its end, and as long as the server said the track is.
    bool Whole() const { return complete && (trackLength < 0 || received == trackLength); }

private:
    enum class AttemptEnd {
        Failed, // another attempt may follow
        Over, // the player has all it will get
        Left, // the player was shut down before the request went out
    };

    AttemptEnd Attempt()
    {
        platform::HttpRequest request(
            IdRequestAddress(StreamRequestTemplate, account, streamed->item->id));
        request.SetKeepAlive(false);
        request.SetTimeout(StreamRequestTimeout);
        request.SetRange(received, StreamRangeLast);
        if (streamed->disposed)
            return AttemptEnd::Left;

        platform::HttpResponse response = request.GetResponse();
        streamed->MarkSourceAnswered();
        ClosesResponse closes { response };
        StreamBodyPlan plan
            = PlanStreamBody(response.StatusCode(), response.FirstByteOffset(), received);
        if (!plan.usable) {
            failure = std::make_exception_ptr(Failure(FailureKind::Network,
                "the server answered with status " + std::to_string(response.StatusCode())));
            return AttemptEnd::Failed;
        }
        if (IsTextContentType(response.ContentType()))
            cacheFile.Abandon();
        std::optional<std::int64_t> announced = response.ContentLength();
        // A track larger than the room made for every download needs room of its own size, or
        // the cache would outgrow its bound.
        if (announced && cacheFile.Writing() && *announced - plan.skip > app.cacheReserveBytes
            && !app.MakeCacheRoom(*announced - plan.skip))
            cacheFile.Abandon();
        if (auto length = KnownTrackLength(response.TotalSize(), announced, plan.rangeStart))
            trackLength = *length;
        auto statusText = [&] {
            std::optional<int> percent;
            if (announced)
                percent = DownloadPercent(received, plan.rangeStart, *announced);
            return DownloadStatusText(received, percent);
        };
        streamed->SetStatusText(statusText());
        response.SetReadTimeout(StreamReadTimeout);

        std::int64_t skip = plan.skip;
        std::size_t n = ReadChunk(response, chunk.data(), skip);
        Keep(n);
        bool bodyEnded = n == 0;
        while (n > 0 && !streamed->cleanedUp && !streamed->disposed
            && IsCurrentOrNext(app, streamed)) {
            streamed->FeedBytes(chunk.data(), int(n), false);
            n = ReadChunk(response, chunk.data(), skip);
            Keep(n);
            if (n == 0) {
                complete = true;
                bodyEnded = true;
            }
            streamed->SetStatusText(statusText());
        }

        // Too little for a track. A player that was let go meanwhile is not the controller's
        // concern any more.
        if (bodyEnded && received < ShortTrackBytes) {
            complete = false;
            if (!streamed->disposed)
                MarkUnfetched(std::make_exception_ptr(Failure(FailureKind::Format,
                    "the server sent " + std::to_string(received)
                        + " bytes, too few for a track")));
            if (!streamed->holdPaused && !streamed->disposed) {
                Clock::Sleep(ShortTrackDelay);
                movedOn = true;
                if (!streamed->disposed)
                    app.OnPlayerFinished(streamed);
            }
        }
        streamed->MarkEndOfData();
        return AttemptEnd::Over;
    }

    // The player's track could not be fetched: said once on the console, and marked for the
    // controller, which tells the user when playback stops for it.
    void MarkUnfetched(const std::exception_ptr& reason)
    {
        if (streamed->fetchFailed.exchange(true))
            return;
        platform::ConsoleFailureLine("Could not fetch \"" + streamed->item->title + "\"", reason);
    }

    void Keep(std::size_t n)
    {
        received += std::int64_t(n);
        cacheFile.Append(chunk.data(), n);
    }

    AppDelegate& app;
    // Taken once, so every attempt asks the server the download began with.
    const ServerAccount account;
    const Player& streamed;
    PartialFile& cacheFile;
    std::vector<std::uint8_t> chunk;
    std::int64_t received = 0;
    // The last length a usable response told; -1 while none did. (Not an optional: GCC 12 at -O3
    // warns falsely that its value may be read uninitialised.)
    std::int64_t trackLength = -1;
    std::exception_ptr failure; // why the last attempt failed
    bool complete = false; // a body was read to its end
    bool movedOn = false; // the short-track rule handed the player back to the controller
};

// Whether the next entry should be fetched ahead now, and then the fetch started.
void ConsiderPrefetch(AppDelegate& app)
{
    std::int32_t next = app.GetNextIndex();
    if (next < 0)
        return;
    std::int32_t current = app.currentIndex.load();
    if (next == current) {
        OnMainThread([&] { app.CopyBufferLabelToNext(); });
        return;
    }
    std::shared_ptr<NavItem> atNext;
    std::shared_ptr<NavItem> atCurrent;
    {
        std::lock_guard lock(app.queue->monitor);
        const auto& items = app.queue->items;
        if (next < std::int32_t(items.size()))
            atNext = items[std::size_t(next)];
        if (current >= 0 && current < std::int32_t(items.size()))
            atCurrent = items[std::size_t(current)];
    }
    if (!atNext)
        return;
    if (atCurrent && atNext->IsSameEntry(*atCurrent)) {
        OnMainThread([&] { app.CopyBufferLabelToNext(); });
        return;
    }
    if (app.cacheLimitGb.load() <= 0)
        return;
    Player held = app.nextPlayer.load();
    if (held && held->item && held->item->IsSameEntry(*atNext))
        return;
    app.StartTrack({ .index = next, .prefetch = true });
}

} // namespace

void AppDelegate::RunStreamTrack(BackgroundWorker& worker, BackgroundWorker::DoWorkEventArgs& args)
{
    platform::AutoreleasePool pool;
    const Player* argument = std::any_cast<Player>(&args.Argument);
    if (!argument || !*argument || !(*argument)->item)
        return;
    Player streamed = *argument;
    try {
        StreamTrack(worker, streamed);
    } catch (const Failure&) {
    } catch (const std::system_error&) {
    }
}

void AppDelegate::StreamTrack(BackgroundWorker& worker, const Player& streamed)
{
    if (!streamed || streamed->disposed)
        return;
    std::optional<fs::path> folder = EnsureAudioCacheFolder();

    std::uint32_t category = platform::AudioSessionCategoryMediaPlayback;
    platform::AudioSessionSetProperty(
        platform::AudioSessionPropertyAudioCategory, sizeof category, &category);
    std::uint32_t route = platform::AudioSessionOverrideAudioRouteNone;
    platform::AudioSessionSetProperty(
        platform::AudioSessionPropertyOverrideAudioRoute, sizeof route, &route);

    std::optional<fs::path> cached;
    if (folder)
        cached = AudioCacheFile(*folder, streamed->item->id);
    std::error_code error;
    bool fromCache = cached && fs::is_regular_file(*cached, error);
    OnMainThreadLater([self = SharedAs<AppDelegate>(), fromCache] {
        if (auto slider = self->sldSeek())
            slider->setEnabled(fromCache);
    });
    streamed->fullyCached = fromCache;
    if (fromCache)
        streamed->MarkSourceAnswered();
    {
        // However the feeding ends, the player learns that nothing more comes.
        struct EndsFeed {
            const Player& streamed;
            ~EndsFeed() { streamed->EndFeed(); }
        } endsFeed { streamed };
        if (fromCache)
            PlayFromCacheFile(worker, streamed);
        else
            DownloadAndStream(worker, streamed);
    }

    // A pre-fetch player waits to be taken over; one shut down or dropped instead needs nothing
    // more.
    while (streamed->holdPaused) {
        if (streamed->disposed || !IsCurrentOrNext(*this, streamed))
            return;
        Clock::Sleep(HeldPollInterval);
    }
    if (streamed->stopping)
        Clock::Sleep(FedCompletelyDelay);

    while (!streamed->disposed && streamed->started && IsCurrentOrNext(*this, streamed)) {
        if (player.load() == streamed && !startDelayTimer.Enabled())
            ConsiderPrefetch(*this);
        Clock::Sleep(PrefetchCheckInterval);
    }
}

void AppDelegate::PlayFromCacheFile(BackgroundWorker&, const Player& streamed)
{
    std::optional<fs::path> path = AudioCacheFile(AudioCacheFolderPath(), streamed->item->id);
    if (!path)
        return;
    CacheFileInUse reading(*path);
    FileHandle file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info { };
    if (!file || ::fstat(file.Get(), &info) != 0)
        return;
    std::int64_t size = info.st_size;
    streamed->SetStatusText(CachedStatusText(size));
    std::int64_t startByte = CacheStartByte(streamed->progress, size);

    std::vector<std::uint8_t> chunk(StreamChunkBytes);
    long n = ReadFull(file.Get(), chunk.data(), chunk.size());
    if (n < 0)
        return;
    std::int64_t totalRead = n;
    while (n > 0 && !streamed->cleanedUp && !streamed->disposed) {
        if (FeedsCachedChunk(startByte, totalRead))
            streamed->FeedBytes(chunk.data(), int(n), false);
        n = ReadFull(file.Get(), chunk.data(), chunk.size());
        if (n < 0)
            return;
        totalRead += n;
    }
    file.Close();
    streamed->MarkEndOfData();
    streamed->fullyCached = true;
}

void AppDelegate::DownloadAndStream(BackgroundWorker&, const Player& streamed)
{
    OnMainThreadLater(
        [self = SharedAs<AppDelegate>(), streamed] { self->ResetBufferLabel(streamed); });

    std::optional<fs::path> partialPath;
    std::optional<fs::path> finalPath;
    if (std::optional<fs::path> folder = EnsureAudioCacheFolder()) {
        partialPath = PartialCacheFile(*folder, streamed->item->id);
        finalPath = AudioCacheFile(*folder, streamed->item->id);
    }
    PartialFile cacheFile;
    std::int64_t limit = std::min(cacheLimitGb.load(), MaxCacheLimitGb) * CacheLimitUnitBytes;
    // Without room the track streams uncached rather than push out a file in use.
    if (partialPath && finalPath && limit >= cacheReserveBytes
        && MakeCacheRoom(cacheReserveBytes)) {
        std::lock_guard lock(partialFilesMutex);
        if (!streamed->disposed) {
            std::error_code error;
            fs::remove(*partialPath, error);
            cacheFile.Create(*partialPath);
        }
    }

    Download download(*this, streamed, cacheFile);
    download.Run();

    cacheFile.Close();
    std::lock_guard lock(partialFilesMutex);
    // Leaves alone a file another download of the same track made in the meantime.
    if (!partialPath || !cacheFile.StillAt(*partialPath))
        return;
    std::error_code error;
    if (cacheFile.Intact() && download.Whole()) {
        fs::rename(*partialPath, *finalPath, error);
        if (!error) {
            streamed->fullyCached = true;
            streamed->SetStatusText(CachedStatusText(download.Received()));
            return;
        }
    }
    fs::remove(*partialPath, error);
}

void AppDelegate::ResetBufferLabel(const Player& streamed)
{
    auto label = player.load() == streamed ? lblBuffer() : lblNextBuffer();
    if (label)
        label->setText(std::string(BufferPlaceholder));
}

void AppDelegate::CopyBufferLabelToNext()
{
    auto from = lblBuffer();
    auto to = lblNextBuffer();
    if (from && to)
        to->setText(from->text());
}

void AppDelegate::PromoteNextBufferLabel()
{
    auto current = lblBuffer();
    auto next = lblNextBuffer();
    if (current && next)
        current->setText(next->text());
    if (next)
        next->setText(std::string(BufferPlaceholder));
}
