#pragma once

#include <string>
#include <string_view>

namespace platform {

// An XPath 1.0 expression whose value is exactly `text`, for embedding outside text (a title)
// in a query. XPath 1.0 literals have no escapes, so the text is wrapped in '…' when it holds
// no apostrophe, in "…" when it holds no quotation mark, and otherwise becomes a concat() of
// apostrophe-free pieces and "'" pieces. No character of the text can end the literal.
std::string XPathStringLiteral(std::string_view text);

} // namespace platform
