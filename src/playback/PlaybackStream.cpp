// The stream worker: one per started player, feeding it from the audio cache or the server, and
// fetching the next entry ahead while it plays.

#include "playback/PlaybackController.h"

#include "core/AppDelegate.h"
#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "core/SettingsConversions.h"
#include "core/XmlReply.h"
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
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlSelection.h"
#include "playback/AudioCache.h"
#include "playback/StartRequest.h"
#include "playback/StreamWorkerRules.h"
#include "playback/StreamingPlayback.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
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
// A failure of the action itself is dropped too, but said, as by every catch-all.
void OnMainThread(const std::function<void()>& action)
{
    try {
        platform::RunLoop::Main().PostAndWait([&] {
            try {
                action();
            } catch (const Failure&) {
                platform::DroppedFailure("a stream worker's display update");
            }
        });
    } catch (const Failure& failure) {
        // The post's own failure: the loop has stopped before the action ran.
        if (failure.Kind() != FailureKind::InvalidOperation)
            throw;
    }
}

bool IsCurrentOrNext(PlaybackController& playback, const Player& streamed)
{
    return playback.IsCurrentOrNextPlayer(streamed);
}

// Shown when the main thread comes to it: the stream's request must not wait for a frame.
void OnMainThreadLater(std::function<void()> action)
{
    platform::RunLoop::Main().Post([action = std::move(action)] {
        try {
            action();
        } catch (const Failure&) {
            platform::DroppedFailure("a stream worker's later display update");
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
        at = path;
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

    // Nothing of the download is kept, and its file goes now: the cache has no room for it.
    void Discard()
    {
        intact = false;
        handle.Close();
        std::lock_guard lock(partialFilesMutex);
        std::error_code error;
        if (StillAt(at))
            fs::remove(at, error);
    }

    // The download starts again from the track's first byte: what was written goes.
    void Restart()
    {
        body.emplace();
        written = 0;
        if (!handle)
            return;
        intact = ::ftruncate(handle.Get(), 0) == 0 && ::lseek(handle.Get(), 0, SEEK_SET) == 0;
    }

    void Append(const std::uint8_t* data, std::size_t count)
    {
        if (Writing())
            body->Add(data, count);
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
            written += n;
        }
    }

    void Close()
    {
        handle.Close();
        inUse.reset();
    }
    bool Writing() const { return handle && intact; }
    std::int64_t Written() const { return written; }
    // All of it was written, and it is an MP3 file and nothing else.
    bool Intact() const { return created && intact && body->IsMp3File(); }
    // Whether the path still names the file this download made.
    bool StillAt(const fs::path& path) const
    {
        struct stat now { };
        return created && ::stat(path.c_str(), &now) == 0 && now.st_dev == device
            && now.st_ino == inode;
    }

private:
    fs::path at;
    std::optional<CacheFileInUse> inUse;
    FileHandle handle;
    std::optional<Mp3BodyCheck> body { std::in_place };
    bool created = false;
    bool intact = true;
    std::int64_t written = 0;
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
    // roomMade: the bytes the cache file may grow to within the bound, as room was made for it.
    Download(PlaybackController& playback, const Player& streamed, PartialFile& cacheFile,
        std::int64_t roomMade)
        : playback(playback)
        , account(playback.model.Account())
        , streamed(streamed)
        , cacheFile(cacheFile)
        , roomUntil(roomMade)
        , chunk(StreamChunkBytes)
    {
    }

    void Run()
    {
        // Only attempts in a row that brought nothing count: a link that keeps breaking but
        // delivers more each time still gets the whole track.
        int fruitless = 0;
        while (!streamed->disposed) {
            std::int64_t before = Delivered();
            AttemptEnd end = AttemptEnd::Failed;
            try {
                end = Attempt();
            } catch (const Failure&) {
                failure = std::current_exception();
            }
            // Whatever came of the first attempt, the start need not hold its cover back longer.
            streamed->MarkSourceAnswered();
            // A player let go ends its download here, without a retry's delay.
            if (end == AttemptEnd::Left || streamed->disposed)
                return;
            fruitless = Delivered() > before ? 0 : fruitless + 1;
            bool again = end == AttemptEnd::Failed && fruitless < StreamAttempts;
            if (again || streamed->holdPaused)
                Clock::Sleep(RetryDelay);
            if (again)
                continue;
            if (end == AttemptEnd::Failed)
                GiveUp();
            return;
        }
    }

    std::int64_t Received() const { return received; }
    // The last body read to its end, and as long as the server said the track is, in its answers
    // and in the entry.
    bool Whole() const
    {
        return complete && (trackLength < 0 || received == trackLength)
            && (streamed->item->size <= 0 || received == streamed->item->size);
    }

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
        request.SetAbandonSignal(streamed->ShutdownSignal());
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
        if (received == 0) {
            version = VersionOf(response);
        } else if (VersionOf(response).Differs(version)) {
            // Two versions spliced would make a file that is neither: the track starts over, and
            // the player goes on from where it is.
            received = 0;
            trackLength = -1;
            complete = false;
            cacheFile.Restart();
            failure = std::make_exception_ptr(
                Failure(FailureKind::Network, "the track changed on the server while it came"));
            return AttemptEnd::Failed;
        }
        textReply = IsTextContentType(response.ContentType());
        if (textReply)
            cacheFile.Abandon();
        std::optional<std::int64_t> announced = response.ContentLength();
        if (auto length = KnownTrackLength(response.TotalSize(), announced, plan.rangeStart))
            trackLength = *length;
        // The cache file is to hold the whole track: a track larger than the room made so far
        // needs room of its own size.
        if (trackLength >= 0)
            MakeRoomToGrow(trackLength - cacheFile.Written());
        auto statusText = [&] {
            std::optional<int> percent;
            if (announced)
                percent = DownloadPercent(received, plan.rangeStart, *announced);
            return DownloadStatusText(received, percent);
        };
        streamed->SetStatusText(statusText());
        response.SetReadTimeout(StreamReadTimeout);

        std::int64_t skip = plan.skip;
        std::int64_t at = received;
        std::size_t n = ReadChunk(response, chunk.data(), skip);
        Keep(n);
        bool bodyEnded = n == 0;
        while (n > 0 && !streamed->cleanedUp && !streamed->disposed
            && IsCurrentOrNext(playback, streamed)) {
            Feed(at, n);
            at = received;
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
        if (bodyEnded && Delivered() < ShortTrackBytes) {
            complete = false;
            if (!streamed->disposed)
                MarkUnfetched(ShortTrackReason());
            if (!streamed->holdPaused && !streamed->disposed) {
                Clock::Sleep(ShortTrackDelay);
                if (!streamed->disposed)
                    playback.OnPlayerFinished(streamed);
            }
        }
        // An answer that ends before the track does was cut: the rest is asked for again.
        else if (bodyEnded && received < std::max(trackLength, streamed->item->size)) {
            complete = false;
            failure = std::make_exception_ptr(Failure(FailureKind::Network,
                "the answer ended after " + std::to_string(received) + " of "
                    + std::to_string(std::max(trackLength, streamed->item->size)) + " bytes"));
            return AttemptEnd::Failed;
        }
        streamed->MarkEndOfData();
        return AttemptEnd::Over;
    }

    // The link failed for good. With nothing (or too little for a track) the track counts as
    // unfetched; otherwise the player plays what came, and its end moves the queue on as any end
    // does. A player let go meanwhile is not the controller's concern any more.
    void GiveUp()
    {
        if (streamed->disposed)
            return;
        complete = false;
        if (Delivered() == 0) {
            MarkUnfetched(failure);
            if (!streamed->holdPaused)
                playback.OnPlayerFinished(streamed);
            return;
        }
        if (Delivered() < ShortTrackBytes)
            MarkUnfetched(failure);
        else
            platform::ConsoleFailureLine(
                "Could not fetch all of \"" + streamed->item->title + "\"", failure);
        streamed->MarkEndOfData();
    }

    // The player's track could not be fetched: said once on the console, and marked for the
    // controller, which tells the user at the first such track of a play request.
    void MarkUnfetched(const std::exception_ptr& reason)
    {
        if (streamed->fetchFailed.exchange(true))
            return;
        platform::ConsoleFailureLine("Could not fetch \"" + streamed->item->title + "\"", reason);
    }

    void Keep(std::size_t n)
    {
        received += std::int64_t(n);
        // Without an announced length the room is made as the file grows, one reserve at a time.
        if (n > 0 && cacheFile.Written() + std::int64_t(n) > roomUntil)
            MakeRoomToGrow(
                std::max(std::int64_t(n), std::int64_t(playback.model.cacheReserveBytes)));
        cacheFile.Append(chunk.data(), n);
        if (textReply && textBody.size() < ShortTrackBytes)
            textBody.append(reinterpret_cast<const char*>(chunk.data()),
                std::min(n, std::size_t(ShortTrackBytes) - textBody.size()));
    }

    // Why a body too short for a track is one: the server's own error reply, whose text the
    // player then carries for the alert, or just too few bytes.
    std::exception_ptr ShortTrackReason()
    {
        if (textReply) {
            try {
                const platform::XmlDocument reply = platform::XmlDocument::Parse(textBody);
                const platform::XmlSelection selected = SelectReply(reply);
                if (!ReplyStatusPasses(selected, StatusQuery)) {
                    if (auto message = ServerErrorText(selected, ErrorMessageQuery)) {
                        streamed->SetServerError(*message);
                        return std::make_exception_ptr(
                            Failure(FailureKind::Network, "the server answered: " + *message));
                    }
                }
            } catch (const Failure&) {
                // Not a reply of the server's: only its length says anything.
            }
        }
        return std::make_exception_ptr(Failure(FailureKind::Format,
            "the server sent " + std::to_string(received) + " bytes, too few for a track"));
    }

    // Room for the cache file to grow by `bytes`; without it the track goes on uncached, rather
    // than push the cache past its bound or out a file that plays.
    void MakeRoomToGrow(std::int64_t bytes)
    {
        if (!cacheFile.Writing() || cacheFile.Written() + bytes <= roomUntil)
            return;
        if (playback.MakeCacheRoom(bytes))
            roomUntil = cacheFile.Written() + bytes;
        else
            cacheFile.Discard();
    }

    // Feeds what the player lacks of the chunk that begins at byte `at` of the track: after a
    // restart it already has the first bytes.
    void Feed(std::int64_t at, std::size_t n)
    {
        std::int64_t end = at + std::int64_t(n);
        if (end <= fed)
            return;
        std::int64_t from = std::max(at, fed);
        streamed->FeedBytes(chunk.data() + (from - at), int(end - from), false);
        fed = end;
    }

    // How far into the track the download got, for the player or for the cache.
    std::int64_t Delivered() const { return std::max(received, fed); }

    // What tells two answers apart as versions of the track: whatever of these the first answer
    // named must stay the same.
    struct Version {
        std::string entityTag;
        std::string lastModified;
        std::int64_t total = -1;

        bool Differs(const Version& first) const
        {
            return (!first.entityTag.empty() && entityTag != first.entityTag)
                || (!first.lastModified.empty() && lastModified != first.lastModified)
                || (first.total >= 0 && total >= 0 && total != first.total);
        }
    };
    static Version VersionOf(const platform::HttpResponse& response)
    {
        return { response.EntityTag(), response.LastModified(), response.TotalSize().value_or(-1) };
    }

    PlaybackController& playback;
    // Taken once, so every attempt asks the server the download began with.
    const ServerAccount account;
    const Player& streamed;
    PartialFile& cacheFile;
    std::int64_t roomUntil; // the size the cache file may reach within the bound
    std::vector<std::uint8_t> chunk;
    std::int64_t received = 0; // bytes of the track's present version, where the next answer starts
    std::int64_t fed = 0; // bytes of the track the player got
    Version version; // of the answer the present version began with
    // The last length a usable response told; -1 while none did. (Not an optional: GCC 12 at -O3
    // warns falsely that its value may be read uninitialised.)
    std::int64_t trackLength = -1;
    std::exception_ptr failure; // why the last attempt failed
    bool textReply = false; // the last response called its body text, not audio
    std::string textBody; // its first ShortTrackBytes bytes
    bool complete = false; // a body was read to its end
};

// Whether the next entry should be fetched ahead now, and then the fetch started.
void ConsiderPrefetch(PlaybackController& playback)
{
    AppModel& model = playback.model;
    std::int32_t next = playback.GetNextIndex();
    if (next < 0)
        return;
    std::int32_t current = model.currentIndex.load();
    if (next == current) {
        OnMainThread([&] { playback.CopyBufferLabelToNext(); });
        return;
    }
    std::shared_ptr<NavItem> atNext;
    std::shared_ptr<NavItem> atCurrent;
    {
        std::lock_guard lock(model.queue->monitor);
        const auto& items = model.queue->items;
        if (next < std::int32_t(items.size()))
            atNext = items[std::size_t(next)];
        if (current >= 0 && current < std::int32_t(items.size()))
            atCurrent = items[std::size_t(current)];
    }
    if (!atNext)
        return;
    if (atCurrent && atNext->IsSameEntry(*atCurrent)) {
        OnMainThread([&] { playback.CopyBufferLabelToNext(); });
        return;
    }
    if (model.cacheLimitGb.load() <= 0)
        return;
    Player held = model.nextPlayer.load();
    if (held && held->item && held->item->IsSameEntry(*atNext))
        return;
    playback.StartTrack({ .index = next, .prefetch = true });
}

} // namespace

void PlaybackController::RunStreamTrack(
    BackgroundWorker& worker, BackgroundWorker::DoWorkEventArgs& args)
{
    platform::AutoreleasePool pool;
    const Player* argument = std::any_cast<Player>(&args.Argument);
    if (!argument || !*argument || !(*argument)->item)
        return;
    Player streamed = *argument;
    try {
        StreamTrack(worker, streamed);
    } catch (const Failure&) {
        // The worker has no one above it to report to.
        platform::DroppedFailure("a stream worker");
    } catch (const std::system_error&) {
        platform::DroppedFailure("a stream worker");
    }
}

void PlaybackController::StreamTrack(BackgroundWorker& worker, const Player& streamed)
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
    OnMainThreadLater([self = app.SharedAs<AppDelegate>(), fromCache] {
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
        if (model.player.load() == streamed && !startDelayTimer.Enabled())
            ConsiderPrefetch(*this);
        Clock::Sleep(PrefetchCheckInterval);
    }
}

void PlaybackController::PlayFromCacheFile(BackgroundWorker&, const Player& streamed)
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

void PlaybackController::DownloadAndStream(BackgroundWorker&, const Player& streamed)
{
    OnMainThreadLater(
        [owner = app.SharedAs<AppDelegate>(), this, streamed] { ResetBufferLabel(streamed); });

    std::optional<fs::path> partialPath;
    std::optional<fs::path> finalPath;
    if (std::optional<fs::path> folder = EnsureAudioCacheFolder()) {
        partialPath = PartialCacheFile(*folder, streamed->item->id);
        finalPath = AudioCacheFile(*folder, streamed->item->id);
    }
    PartialFile cacheFile;
    std::int64_t limit = std::min(model.cacheLimitGb.load(), MaxCacheLimitGb) * CacheLimitUnitBytes;
    // Without room the track streams uncached rather than push out a file in use.
    if (partialPath && finalPath && limit >= model.cacheReserveBytes
        && MakeCacheRoom(model.cacheReserveBytes)) {
        std::lock_guard lock(partialFilesMutex);
        if (!streamed->disposed) {
            std::error_code error;
            fs::remove(*partialPath, error);
            cacheFile.Create(*partialPath);
        }
    }

    Download download(*this, streamed, cacheFile, model.cacheReserveBytes);
    download.Run();

    // The bound may have been lowered while the track came.
    bool whole = cacheFile.Intact() && download.Whole() && MakeCacheRoom(0);
    cacheFile.Close();
    std::lock_guard lock(partialFilesMutex);
    // Leaves alone a file another download of the same track made in the meantime.
    if (!partialPath || !cacheFile.StillAt(*partialPath))
        return;
    std::error_code error;
    if (whole) {
        fs::rename(*partialPath, *finalPath, error);
        if (!error) {
            streamed->fullyCached = true;
            streamed->SetStatusText(CachedStatusText(download.Received()));
            return;
        }
    }
    fs::remove(*partialPath, error);
}

void PlaybackController::ResetBufferLabel(const Player& streamed)
{
    auto label = model.player.load() == streamed ? app.lblBuffer() : app.lblNextBuffer();
    if (label)
        label->setText(std::string(BufferPlaceholder));
}

void PlaybackController::CopyBufferLabelToNext()
{
    auto from = app.lblBuffer();
    auto to = app.lblNextBuffer();
    if (from && to)
        to->setText(from->text());
}

void PlaybackController::PromoteNextBufferLabel()
{
    auto current = app.lblBuffer();
    auto next = app.lblNextBuffer();
    if (current && next)
        current->setText(next->text());
    if (next)
        next->setText(std::string(BufferPlaceholder));
}
bool PlaybackController::MakeCacheRoom(std::int64_t bytesNeeded)
{
    // The tracks of both players stay: one plays, and may be read again by a seek, the other is
    // about to.
    KeptCacheFiles kept;
    for (const auto& slot : { model.player.load(), model.nextPlayer.load() }) {
        if (!slot || !slot->item)
            continue;
        kept.push_back(slot->item->id);
        kept.push_back(slot->item->id + std::string(PartialFileSuffix));
    }
    return ::MakeCacheRoom(AudioCacheFolderPath(), model.cacheLimitGb.load(), bytesNeeded, kept)
        .made;
}
