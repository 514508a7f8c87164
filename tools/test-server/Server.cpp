#include "Server.h"

#include "Certificate.h"
#include "Replies.h"
#include "platform/foundation/Failure.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <httplib.h>
#include <openssl/pem.h>
#include <sstream>

namespace testserver {

using platform::Failure;
using platform::FailureKind;

namespace {

    constexpr const char* XmlType = "text/xml; charset=utf-8";
    // The largest piece written per provider call; stall and drop limits can make a piece shorter.
    constexpr std::size_t ChunkBytes = 16384;
    constexpr int RandomDefaultSize = 10;
    constexpr int RandomMaxSize = 500;
    constexpr long long AwaitDefaultMs = 10000;

    // first and last are inclusive byte positions of the file; for "bytes=-N" only suffix is set
    // and first stays 0.
    struct ByteRange {
        bool present
            = false; // a well-formed single range; anything else is ignored, as HTTP allows
        unsigned long long first = 0;
        std::optional<unsigned long long> last;
        std::optional<unsigned long long> suffix; // bytes=-N
    };

    // Unlike from_chars alone, empty text and trailing characters fail, so "12a" or "" never count
    // as a number.
    bool ParseUnsigned(std::string_view text, unsigned long long& value)
    {
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && error == std::errc() && end == text.data() + text.size();
    }

    // Examples: "bytes=100-" gives first 100 with no last, "bytes=-500" gives suffix 500, and
    // "bytes=200-100", "bytes=0-1,5-9" or "items=0-1" come back with present false and are served
    // as a whole file.
    ByteRange ParseRange(std::string_view header)
    {
        ByteRange range;
        if (!header.starts_with("bytes=") || header.find(',') != std::string_view::npos)
            return range;
        auto spec = header.substr(6);
        auto dash = spec.find('-');
        if (dash == std::string_view::npos)
            return range;
        auto firstText = spec.substr(0, dash);
        auto lastText = spec.substr(dash + 1);
        unsigned long long number = 0;
        if (firstText.empty()) {
            if (!ParseUnsigned(lastText, number))
                return range;
            range.suffix = number;
        } else {
            if (!ParseUnsigned(firstText, range.first))
                return range;
            if (!lastText.empty()) {
                if (!ParseUnsigned(lastText, number) || number < range.first)
                    return range;
                range.last = number;
            }
        }
        range.present = true;
        return range;
    }

    std::string QueryOf(const std::string& target)
    {
        auto question = target.find('?');
        return question == std::string::npos ? std::string() : target.substr(question + 1);
    }

    // "enc:" followed by hex digits of UTF-8 bytes, as clients send the password.
    std::optional<std::string> DecodePassword(const std::string& value)
    {
        // "enc:" is four characters, so an odd total size means an odd count of hex digits; "enc:"
        // on its own decodes to an empty password.
        if (!value.starts_with("enc:") || value.size() % 2 != 0)
            return std::nullopt;
        std::string bytes;
        for (std::size_t i = 4; i < value.size(); i += 2) {
            unsigned byte = 0;
            // Each pair of characters must be two hex digits; a pair such as "4g" rejects the
            // whole password rather than decoding part of it.
            auto [end, error] = std::from_chars(value.data() + i, value.data() + i + 2, byte, 16);
            if (error != std::errc() || end != value.data() + i + 2)
                return std::nullopt;
            bytes += static_cast<char>(byte);
        }
        return bytes;
    }

    // Null when the file cannot be opened; the caller treats null and empty alike as a file it
    // cannot serve.
    std::shared_ptr<std::string> ReadWhole(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return nullptr;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return std::make_shared<std::string>(bytes.str());
    }

    // A response body handed out in chunks that honours the stall and drop switches. Offsets count
    // the bytes of this response, not of the file.
    struct BodyState {
        // Shared with the provider closures, so the bytes live as long as the response is being
        // written.
        std::shared_ptr<std::string> bytes;
        // Where the response begins inside bytes, for example the first byte of a range.
        std::size_t start = 0;
        std::size_t length = 0;
        std::optional<long long> stallAfter;
        std::optional<long long> dropAfter;
        bool trickle = false;
        // Set once the stall has happened, so a body stalls only once even though later offsets
        // are still past stallAfter.
        bool stalled = false;
    };

    // Writes the next chunk; false closes the connection.
    bool ProvideChunk(BodyState& body, Faults& faults, std::size_t offset, httplib::DataSink& sink)
    {
        // Reaching dropAfter closes the connection; a dropAfter of 0 closes it before any body
        // byte is sent.
        if (body.dropAfter && static_cast<long long>(offset) >= *body.dropAfter)
            return false;
        if (body.trickle) {
            // Trickled bodies skip the stall and chunk limits and go out one byte per call, with a
            // TrickleWait before every byte except the first; a false wait closes the connection.
            if (offset > 0 && !faults.TrickleWait())
                return false;
            return sink.write(body.bytes->data() + body.start + offset, 1);
        }
        if (body.stallAfter && !body.stalled
            && static_cast<long long>(offset) >= *body.stallAfter) {
            body.stalled = true;
            // A failed Stall closes the connection instead of carrying on with the body.
            if (!faults.Stall())
                return false;
        }
        // The piece is cut short at the drop and at a pending stall, so the next call starts
        // exactly at that offset and its check fires there; for example with stallAfter 20000 the
        // first piece is 16384 bytes and the second 3616.
        std::size_t n = std::min(ChunkBytes, body.length - offset);
        if (body.dropAfter)
            n = std::min(n, static_cast<std::size_t>(*body.dropAfter) - offset);
        if (body.stallAfter && !body.stalled)
            n = std::min(n, static_cast<std::size_t>(*body.stallAfter) - offset);
        return sink.write(body.bytes->data() + body.start + offset, n);
    }

    void SetBody(std::shared_ptr<BodyState> body, bool chunked, const std::string& type,
        Faults& faults, httplib::Response& response)
    {
        // Chunked bodies have no Content-Length, so the provider itself must call done once offset
        // reaches the length.
        if (chunked) {
            response.set_chunked_content_provider(
                type, [body, &faults](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->length) {
                        sink.done();
                        return true;
                    }
                    return ProvideChunk(*body, faults, offset, sink);
                });
            return;
        }
        auto length = body->length;
        // With a length the response carries a Content-Length, and the provider is given no end
        // signal of its own.
        response.set_content_provider(length, type,
            [body, &faults](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return ProvideChunk(*body, faults, offset, sink);
            });
    }

} // namespace

// The HTTP library calls on_idle from its accept loop only once it is running, which is when a
// stop takes effect.
class ListeningQueue : public httplib::ThreadPool {
public:
    // Each worker thread pool the server makes tells this server when the accept loop first goes
    // idle.
    ListeningQueue(std::size_t threads, Server& server)
        : httplib::ThreadPool(threads)
        , server(server)
    {
    }
    // Called repeatedly; MarkListening ignores every call after the first.
    void on_idle() override { server.MarkListening(); }

private:
    Server& server;
};

// The switches from the command line are applied in command-line order, so a repeated switch ends
// with its last value; Options already checked each of them.
Server::Server(Library library, const Options& options)
    : library(std::move(library))
    , options(options)
    , random(options.seed)
{
    for (const auto& [name, value] : options.faults)
        faults.Set(name, value);
}

Server::~Server() = default;

// Returns the base address clients use. For HTTPS the host is the certificate's name, so the
// address matches the certificate; for HTTP it is the loopback address itself.
std::string Server::Bind()
{
    if (options.https) {
        auto certificate = options.certificateFile.empty()
            ? Certificate::SelfSigned(options.host)
            : Certificate::FromFiles(options.certificateFile, options.keyFile);
        // The certificate and key objects are only lent to the server here.
        auto secure = std::make_unique<httplib::SSLServer>(
            certificate.certificate.get(), certificate.key.get());
        if (!secure->is_valid())
            throw Failure(
                FailureKind::General, "the HTTPS server could not use its certificate and key");
        http = std::move(secure);
        // The certificate is kept in PEM text for /control/certificate; if the memory BIO cannot
        // be made or written, certificatePem stays empty and that route answers 404 as for HTTP.
        BIO* memory = BIO_new(BIO_s_mem());
        if (memory && PEM_write_bio_X509(memory, certificate.certificate.get()) == 1) {
            char* data = nullptr;
            long length = BIO_get_mem_data(memory, &data);
            certificatePem.assign(data, static_cast<std::size_t>(length));
        }
        BIO_free(memory);
    } else {
        http = std::make_unique<httplib::Server>();
    }
    // Stalled streams each hold a worker; tests stall a few at once.
    http->new_task_queue = [this] { return new ListeningQueue(32, *this); };
    // How often the accept loop looks up from waiting: the first look tells that it runs.
    http->set_idle_interval(0, 100000);
    // Idle keep-alive connections would hold a stop back for this long.
    http->set_keep_alive_timeout(1);
    // A TLS client reads the system's certificate store in the middle of the handshake, which on
    // a busy machine takes longer than the library's five seconds of waiting for its next step.
    if (options.https)
        http->set_read_timeout(60);
    // A client that stops reading (a paused player) must not lose its stream soon.
    http->set_write_timeout(120);
    // Routes are registered before the port is bound, so no request can arrive before its handler
    // exists.
    Route();
    if (options.port == 0)
        port = http->bind_to_any_port("127.0.0.1");
    else
        port = http->bind_to_port("127.0.0.1", options.port) ? options.port : -1;
    if (port <= 0)
        throw Failure(
            FailureKind::Network, "can't listen on 127.0.0.1 port " + std::to_string(options.port));
    std::string host = options.https ? options.host : "127.0.0.1";
    return (options.https ? "https://" : "http://") + host + ":" + std::to_string(port);
}

bool Server::Listen()
{
    // Blocks until the server stops or fails to listen.
    bool served = http->listen_after_bind();
    // Also marked here so that WaitUntilListening returns even when the accept loop never went
    // idle, for example when listening failed at once.
    MarkListening();
    return served;
}

void Server::MarkListening()
{
    std::lock_guard lock(listeningMutex);
    // Only the first call notifies; the flag never goes back to false.
    if (listening)
        return;
    listening = true;
    listeningChanged.notify_all();
}

void Server::WaitUntilListening()
{
    std::unique_lock lock(listeningMutex);
    // The predicate guards against spurious wakeups and returns at once if listening was already
    // marked.
    listeningChanged.wait(lock, [&] { return listening; });
}

void Server::Stop()
{
    // http is still null if Bind was never called or failed before making a server.
    faults.Stop();
    if (http)
        http->stop();
}

void Server::Route()
{
    for (const auto& info : Operations) {
        std::string pattern;
        // Dots are escaped because httplib takes the path as a regular expression;
        // "/rest/stream.view" becomes "/rest/stream\.view" and no longer matches
        // "/rest/streamXview".
        for (char c : info.path)
            pattern += c == '.' ? std::string("\\.") : std::string(1, c);
        auto operation = info.operation;
        http->Get(pattern,
            [this, operation](const httplib::Request& request, httplib::Response& response) {
                HandleOperation(operation, request, response);
            });
    }
    // The alternation limits control to these five actions, and matches[1] gives the action name
    // to HandleControl.
    http->Get("/control/(set|release|stats|await-stalled|certificate)",
        [this](const httplib::Request& request, httplib::Response& response) {
            HandleControl(request.matches[1], request, response);
        });
}

void Server::HandleOperation(
    Operation operation, const httplib::Request& request, httplib::Response& response)
{
    std::string range = request.get_header_value("Range");
    // Ranges are answered here, faults included; the HTTP library must not cut the body again.
    const_cast<httplib::Request&>(request).ranges.clear();
    // Every request is counted, even one that later fails or is answered with 500.
    stats.Count(operation, QueryOf(request.target), range);
    faults.Delay();
    // One snapshot of the switches serves the whole request, so a /control change made meanwhile
    // does not mix two settings in one reply.
    auto switches = faults.Current();
    auto index = static_cast<std::size_t>(operation);
    // answer500 comes before every parameter and credential check, so even a request without
    // credentials gets the 500.
    if (switches.answer500[index]) {
        response.status = 500;
        response.set_content("the server failed on purpose\n", "text/plain");
        return;
    }
    auto fail = [&](ErrorCode code, std::string_view message) {
        SendXml(operation, FailedReply(code, message, switches), switches, response);
    };
    // Parameters are checked in this order, so a request missing both "u" and "p" is told about
    // "u".
    for (const char* required : { "v", "c", "u", "p" })
        if (!request.has_param(required))
            return fail(ErrorCode::MissingParameter,
                std::string("Required parameter is missing: ") + required);
    if (request.get_param_value("v") != InterfaceVersion)
        return fail(ErrorCode::IncompatibleClient, "Incompatible client version");
    auto password = DecodePassword(request.get_param_value("p"));
    // The password must arrive in its "enc:" form; a plain-text p fails here like a wrong one.
    if (request.get_param_value("u") != options.user || !password || *password != options.password)
        return fail(ErrorCode::WrongCredentials, "Wrong username or password");
    // Refusal comes only after the credentials pass, so a wrong password is still reported as
    // such.
    if (switches.refuse[index])
        return fail(ErrorCode::NotAuthorized, "This operation is refused");
    bool needsId = operation == Operation::Folder || operation == Operation::Playlist
        || operation == Operation::Stream || operation == Operation::Cover;
    if (needsId && !request.has_param("id"))
        return fail(ErrorCode::MissingParameter, "Required parameter is missing: id");
    // For operations without an id this is just an empty string.
    std::string id = request.get_param_value("id");
    switch (operation) {
    case Operation::Index:
        return SendXml(operation, IndexReply(library, switches), switches, response);
    case Operation::Folder:
        return SendXml(operation, FolderReply(library, id, switches), switches, response);
    case Operation::Playlists:
        return SendXml(operation, PlaylistsReply(library, switches), switches, response);
    case Operation::Playlist:
        return SendXml(operation, PlaylistReply(library, id, switches), switches, response);
    case Operation::Search:
        return SendXml(operation,
            SearchReply(library, request.get_param_value("artist"),
                request.get_param_value("album"), request.get_param_value("title"), switches),
            switches, response);
    case Operation::Random:
        return SendXml(operation, RandomSongs(request, switches), switches, response);
    case Operation::Stream:
        if (const auto* song = library.FindSong(id))
            return SendStream(*song, range, switches, response);
        return fail(ErrorCode::NotFound, "Song not found");
    case Operation::Cover:
        if (const auto* cover = library.FindCover(id))
            return SendCover(*cover, switches, response);
        return fail(ErrorCode::NotFound, "Cover not found");
    }
}

void Server::SendXml(Operation operation, std::string body, const FaultSwitches& switches,
    httplib::Response& response)
{
    auto index = static_cast<std::size_t>(operation);
    // For example a 1200-byte body is cut to 600; the end tag of the root falls in the removed
    // half.
    if (switches.malformed[index])
        body.resize(body.size() / 2); // the root is never closed
    response.status = 200;
    // Trickle without noLength still sends a Content-Length; only noLength makes the body chunked.
    if (!switches.noLength[index] && !switches.trickle[index]) {
        response.set_content(body, XmlType);
        return;
    }
    auto state = std::make_shared<BodyState>();
    state->bytes = std::make_shared<std::string>(std::move(body));
    state->length = state->bytes->size();
    state->trickle = switches.trickle[index];
    SetBody(state, switches.noLength[index], XmlType, faults, response);
}

void Server::SendStream(const Song& song, const std::string& rangeHeader,
    const FaultSwitches& switches, httplib::Response& response)
{
    // streamXml answers a stream request with a failed XML reply and status 200 instead of audio.
    if (switches.streamXml)
        return SendXml(Operation::Stream,
            FailedReply(ErrorCode::Generic, "The stream is not available", switches), switches,
            response);
    auto bytes = ReadWhole(song.file);
    if (!bytes || bytes->empty()) {
        response.status = 500;
        response.set_content("the song's file can't be read\n", "text/plain");
        return;
    }
    std::size_t size = bytes->size();
    std::size_t first = 0;
    // size is at least 1 here, so last never wraps below zero.
    std::size_t last = size - 1;
    response.set_header("Accept-Ranges", "bytes");
    auto range = switches.ignoreRange ? ByteRange() : ParseRange(rangeHeader);
    if (range.present) {
        // A suffix larger than the file starts at byte 0; for a 1000-byte file "bytes=-300" gives
        // first 700 and last 999.
        if (range.suffix) {
            first = size - std::min<std::size_t>(size, *range.suffix);
        } else {
            if (range.first >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                response.set_content("", "text/plain");
                return;
            }
            first = range.first;
            // An end past the file is clamped: for a 1000-byte file "bytes=900-2000" sends bytes
            // 900 to 999, Content-Range "bytes 900-999/1000", 100 bytes.
            if (range.last)
                last = std::min<std::size_t>(last, *range.last);
        }
        response.status = 206;
        response.set_header("Content-Range",
            "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/"
                + std::to_string(size));
    } else {
        response.status = 200;
    }
    auto body = std::make_shared<BodyState>();
    body->bytes = std::move(bytes);
    body->start = first;
    body->length = last - first + 1;
    const auto& hit = switches.faultSongs;
    // An empty song list lets the stall, drop and cut switches hit every song.
    if (hit.empty() || std::find(hit.begin(), hit.end(), song.id) != hit.end()) {
        body->stallAfter = switches.stallAfter;
        body->dropAfter = switches.dropAfter;
        if (switches.cutAt) {
            // cutAt counts file bytes but dropAfter counts body bytes: with cutAt 1000 and a range
            // from 400 the body drops after 600 bytes, and from 1200 it drops at once.
            long long cut = std::max(0LL, *switches.cutAt - static_cast<long long>(first));
            // With both switches set, whichever limit comes first wins.
            body->dropAfter = std::min(body->dropAfter.value_or(cut), cut);
        }
    }
    SetBody(body, switches.noLength[static_cast<std::size_t>(Operation::Stream)], "audio/mpeg",
        faults, response);
}

void Server::SendCover(
    const Cover& cover, const FaultSwitches& switches, httplib::Response& response)
{
    auto body = std::make_shared<BodyState>();
    // The substituted text still goes out with the cover's content type, so a client sees image
    // bytes it cannot decode.
    body->bytes = switches.coverNotImage ? std::make_shared<std::string>("this is no image\n")
                                         : ReadWhole(cover.file);
    if (!body->bytes || body->bytes->empty()) {
        response.status = 500;
        response.set_content("the cover's file can't be read\n", "text/plain");
        return;
    }
    body->length = body->bytes->size();
    response.status = 200;
    SetBody(body, switches.noLength[static_cast<std::size_t>(Operation::Cover)], cover.contentType,
        faults, response);
}

std::string Server::RandomSongs(const httplib::Request& request, const FaultSwitches& switches)
{
    // An absent parameter leaves value empty and passes; a present one that is not an unsigned
    // number fails.
    auto number = [&](const char* name, std::optional<unsigned long long>& value) {
        if (!request.has_param(name))
            return true;
        unsigned long long parsed = 0;
        if (!ParseUnsigned(request.get_param_value(name), parsed))
            return false;
        value = parsed;
        return true;
    };
    std::optional<unsigned long long> fromYear, toYear, size;
    for (auto [name, value] : { std::pair { "fromYear", &fromYear },
             std::pair { "toYear", &toYear }, std::pair { "size", &size } })
        if (!number(name, *value))
            return FailedReply(
                ErrorCode::Generic, std::string("Invalid number for ") + name, switches);
    std::string genre = FoldCase(request.get_param_value("genre"));
    std::vector<const Song*> candidates;
    for (const auto* song : library.Songs()) {
        // An empty genre parameter filters nothing; otherwise the genres must be equal after case
        // folding, not merely contain each other.
        if (!genre.empty() && FoldCase(song->genre) != genre)
            continue;
        // Once a year bound is given, songs whose year is empty or not a number are left out.
        if (fromYear || toYear) {
            unsigned long long year = 0;
            if (!ParseUnsigned(song->year, year) || (fromYear && year < *fromYear)
                || (toYear && year > *toYear))
                continue;
        }
        candidates.push_back(song);
    }
    // Size defaults to 10 and is capped at 500, whatever larger value is asked for; a size of 0
    // gives an empty list.
    std::size_t count = std::min<std::size_t>(size.value_or(RandomDefaultSize), RandomMaxSize);
    {
        // Our own shuffle: the standard one may differ between library versions, and a seed must
        // give the same lists everywhere.
        std::lock_guard lock(randomMutex);
        // Fisher–Yates from the end, drawing from the seeded member random; the lock serialises
        // requests, so the sequence of lists depends only on the seed and the order of requests.
        for (std::size_t i = candidates.size(); i > 1; --i)
            std::swap(candidates[i - 1], candidates[random() % i]);
    }
    // The whole candidate list is shuffled before it is cut, so any candidate can be among the
    // first count.
    if (candidates.size() > count)
        candidates.resize(count);
    return RandomReply(candidates, switches);
}

void Server::HandleControl(
    const std::string& action, const httplib::Request& request, httplib::Response& response)
{
    try {
        if (action == "set") {
            // Each query parameter is applied as one switch, in the order httplib lists them; a
            // bad value throws and is answered with 400 and its message.
            for (const auto& [name, value] : request.params)
                faults.Set(name, value);
        } else if (action == "release") {
            // With no names given, Release is called once with an empty name.
            if (request.params.empty())
                faults.Release("");
            for (const auto& [name, value] : request.params)
                faults.Release(name);
        } else if (action == "stats") {
            response.set_content(stats.Xml(faults.Stalled()), XmlType);
            return;
        } else if (action == "certificate") {
            // Tests trust or compare the certificate a generated one stands for.
            if (certificatePem.empty()) {
                response.status = 404;
                response.set_content("no certificate: the server speaks HTTP\n", "text/plain");
                return;
            }
            response.set_content(certificatePem, "application/x-pem-file");
            return;
        } else if (action == "await-stalled") {
            // Without parameters this waits for one stalled stream for up to ten seconds.
            unsigned long long count = 1;
            unsigned long long timeout = AwaitDefaultMs;
            if (request.has_param("count")
                && !ParseUnsigned(request.get_param_value("count"), count))
                throw Failure(FailureKind::Format, "count takes a number");
            if (request.has_param("timeout-ms")
                && !ParseUnsigned(request.get_param_value("timeout-ms"), timeout))
                throw Failure(FailureKind::Format, "timeout-ms takes a number");
            // The wait holds this worker; 408 means the count was not reached within the timeout.
            if (!faults.AwaitStalled(static_cast<int>(count), static_cast<long long>(timeout))) {
                response.status = 408;
                response.set_content("fewer streams stalled\n", "text/plain");
                return;
            }
        }
        // set, release and a successful wait all end here with "ok".
        response.set_content("ok\n", "text/plain");
    } catch (const Failure& failure) {
        response.status = 400;
        response.set_content(std::string(failure.what()) + "\n", "text/plain");
    }
}

} // namespace testserver
