/*
 * Builds the text row's cell with a caption that wraps at word boundaries, and measures that
 * caption in the toolkit's font so the table gives each row room for all its lines.
 */
#include "forms/MultilineTextElement.h"

#include "forms/FormToolkit.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/UILabel.h"

using namespace platform;

std::shared_ptr<UITableViewCell> MultilineTextElement::MakeCell(const Ref<UITableView>& tableView)
{
    std::shared_ptr<UITableViewCell> cell = TextElement::MakeCell(tableView);
    cell->textLabel()->setLineBreakMode(UILineBreakModeWordWrap);
    // Zero lines lets the label use as many lines as the caption needs.
    cell->textLabel()->setNumberOfLines(0);
    return cell;
}

float MultilineTextElement::RowHeight(const Ref<UITableView>&, const NSIndexPath&)
{
    using namespace forms_detail;
    UIFontRef font = UIFont::fontWithName(FormFontName, FormFontSize);
    CGSize size = sizeWithFont(
        Caption, font, CGSizeMake(MeasureWidth, MeasureHeight), UILineBreakModeWordWrap);
    return static_cast<float>(size.height + 10);
}
