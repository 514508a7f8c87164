/*
 * HttpRequest checks its byte range and sends itself by handing a copy to a new HttpTransfer.
 */
#include "platform/net/HttpRequest.h"

#include "platform/foundation/Failure.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/HttpTransfer.h"

namespace platform {

HttpRequest::HttpRequest(std::string url)
    : url(std::move(url))
{
}

void HttpRequest::SetRange(std::int64_t first, std::optional<std::int64_t> last)
{
    // For example, (100, 99) throws; (0, 0) asks for the single first byte.
    if (first < 0 || (last && *last < first))
        throw Failure(FailureKind::ArgumentOutOfRange, "byte range out of order");
    rangeFirst = first;
    rangeLast = last;
}

HttpResponse HttpRequest::GetResponse() const
{
    // The transfer is wrapped in HttpResponse only after the head arrives.
    auto transfer = std::make_unique<HttpTransfer>(*this);
    transfer->WaitForHead();
    return HttpResponse(std::move(transfer));
}

} // namespace platform
