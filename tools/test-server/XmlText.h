#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testserver {

// Builds the text of an XML element tree. Attribute values and text are escaped, so names from
// the library (with quotes, ampersands and angle brackets) always give well-formed replies.
class XmlText {
public:
    using Attributes = std::vector<std::pair<std::string_view, std::string>>;

    // Opens an element; Close() ends the innermost open one.
    void Open(std::string_view name, const Attributes& attributes = {});
    // A childless element.
    void Empty(std::string_view name, const Attributes& attributes = {});
    void Close();

    // The text so far, with every open element closed.
    std::string Finish();

    static std::string Escape(std::string_view text);

private:
    void Start(std::string_view name, const Attributes& attributes);

    std::string text;
    std::vector<std::string> open;
};

} // namespace testserver
