#pragma once

// Helpers and literals shared by the form toolkit's own files; nothing outside src/forms/
// includes this header.

#include "platform/graphics/UIFont.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace forms_detail {

// The toolkit's named font: row heights of multi-line and icon rows, badge top texts.
inline constexpr std::string_view FormFontName = "Sans";
inline constexpr double FormFontSize = 17;
// The font of a badge's large bottom text.
inline constexpr std::string_view BadgeFontName = "Sans Bold";

// Texts are measured for the width of a grouped row's text and as tall as they need.
inline constexpr double MeasureWidth = 280;
inline constexpr double MeasureHeight = std::numeric_limits<float>::max();

// A cell from the table's reuse queue under the key, or nothing.
inline std::shared_ptr<platform::UITableViewCell> Dequeue(
    const platform::Ref<platform::UITableView>& tableView, std::string_view key)
{
    return tableView->dequeueReusableCellWithIdentifier(std::string(key));
}

} // namespace forms_detail
