/*
 * HttpResponse is a handle that owns one HttpTransfer. Every accessor and setter reaches it
 * through Use, which throws once the response has been moved from. ReadWholeBody reads a body into
 * memory under a size limit and closes the response however it ends. LoadBody adds the whole-body
 * rules around it: error statuses fail, an overall deadline applies and a minimum pace is kept.
 */
#include "platform/net/HttpResponse.h"

#include "platform/net/HttpTransfer.h"

namespace platform {

namespace {

    HttpTransfer& Use(const std::unique_ptr<HttpTransfer>& transfer)
    {
        // After a move the pointer is null, so this throws instead of dereferencing it.
        if (!transfer)
            throw Failure(FailureKind::UsedNothing, "a moved-from response was used");
        return *transfer;
    }

} // namespace

HttpResponse::HttpResponse(std::unique_ptr<HttpTransfer> transfer)
    : transfer(std::move(transfer))
{
}

HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::StatusCode() const { return Use(transfer).status; }
const std::string& HttpResponse::ContentType() const { return Use(transfer).contentType; }
std::optional<std::int64_t> HttpResponse::ContentLength() const
{
    return Use(transfer).contentLength;
}
std::int64_t HttpResponse::FirstByteOffset() const { return Use(transfer).firstByteOffset; }
std::optional<std::int64_t> HttpResponse::TotalSize() const { return Use(transfer).totalSize; }
const std::string& HttpResponse::EntityTag() const { return Use(transfer).entityTag; }
const std::string& HttpResponse::LastModified() const { return Use(transfer).lastModified; }

void HttpResponse::SetReadTimeout(Clock::duration timeout) { Use(transfer).readTimeout = timeout; }
void HttpResponse::SetDeadline(Clock::time_point deadline) { Use(transfer).deadline = deadline; }
void HttpResponse::SetMinimumProgress(Clock::duration span, std::size_t minimumBytes)
{
    // Progress is measured from this call, not from when the request was sent; a second call
    // replaces the earlier pace.
    Use(transfer).progress.emplace(span, minimumBytes, Clock::Now());
}

std::size_t HttpResponse::Read(void* buffer, std::size_t capacity)
{
    return Use(transfer).Read(buffer, capacity);
}

void HttpResponse::Close()
{
    // A moved-from response closes as a no-op, so scopes that close it on exit never throw.
    if (transfer)
        transfer->Close();
}

HttpStatusFailure::HttpStatusFailure(int status, const std::string& text)
    : Failure(FailureKind::Network, text)
    , status(status)
{
}

std::string ReadWholeBody(HttpResponse& response, std::size_t limit)
{
    // Closes the response on every way out, including the size failures below.
    struct CloseScope {
        HttpResponse& response;
        ~CloseScope() { response.Close(); }
    } scope { response };
    // A body announced as too large fails before any byte is read: for example, 20 MiB announced
    // against the 16 MiB cover limit.
    if (auto announced = response.ContentLength();
        announced && static_cast<std::uint64_t>(*announced) > limit)
        throw Failure(
            FailureKind::Format, "the reply is larger than " + std::to_string(limit) + " bytes");
    std::string body;
    char chunk[16384];
    while (std::size_t n = response.Read(chunk, sizeof chunk)) {
        // Checks before appending, so the body never exceeds the limit. With a limit of 20000, a
        // held 16384 plus a new 16384 gives 32768 and fails.
        if (body.size() + n > limit)
            throw Failure(FailureKind::Format,
                "the reply is larger than " + std::to_string(limit) + " bytes");
        body.append(chunk, n);
    }
    return body;
}

std::string LoadBody(const HttpRequest& request, std::size_t limit)
{
    // Counted from before sending, so the head wait falls inside it: a 30 s time-out gives 300 s
    // for the whole load.
    auto deadline = Clock::Now() + request.Timeout() * WholeBodyTimeouts;
    // Works on a copy, leaving the caller's request unchanged. A 404 then throws HttpStatusFailure
    // instead of returning an error page as the body.
    HttpRequest failing = request;
    failing.SetFailOnErrorStatus(true);
    HttpResponse response = failing.GetResponse();
    response.SetDeadline(deadline);
    // With the 30 s default, at least 1024 bytes must arrive within every 30 s span.
    response.SetMinimumProgress(request.Timeout(), MinimumProgressBytes);
    return ReadWholeBody(response, limit);
}

} // namespace platform
