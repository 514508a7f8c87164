/*
 * Builds a slider row that owns one slider and one right-aligned value label, both made on the
 * first MakeCell and then added to whichever cell the table hands out. Each call lays them out
 * against the cell's width. Moving the slider updates Position and the label through
 * OnSliderValueChanged. Release drops only the slider, so the next MakeCell builds a new one.
 */
#include "forms/SliderElement.h"

#include "forms/FormToolkit.h"
#include "platform/foundation/Numbers.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIControl.h"

#include <algorithm>

using namespace platform;

namespace {

// Added to the widest values so that the label is sized for a text with every decimal place.
constexpr double WidestFraction = 0.111111111;
// Between the slider and its value.
constexpr double SliderGap = 10;

} // namespace

SliderElement::SliderElement(int decimals, float position)
    : Position(position)
    , Decimals(decimals)
{
}

std::string SliderElement::ValueText(double value) const
{
    return ShortestText(RoundHalfEven(value, Decimals));
}

std::optional<std::string> SliderElement::SummaryText() { return ShortestText(Position); }

std::shared_ptr<UITableViewCell> SliderElement::MakeCell(const Ref<UITableView>& tableView)
{
    if (!valueLabel) {
        valueLabel = std::make_shared<UILabel>();
        // The label is measured with both extreme texts and keeps the wider size; with Minimum 0,
        // Maximum 1 and Decimals 2 these are "1.11" and "-0.11".
        valueLabel->setText(ValueText(Maximum + WidestFraction));
        valueLabel->setTextAlignment(UITextAlignmentRight);
        CGSize high = valueLabel->sizeThatFits(CGSizeMake(1, 1));
        valueLabel->setText(ValueText(Minimum - WidestFraction));
        valueLabel->setTextAlignment(UITextAlignmentRight);
        CGSize low = valueLabel->sizeThatFits(CGSizeMake(1, 1));
        CGSize size = low.width >= high.width ? low : high;
        // Only this size lasts; the x position, and the slider's width below, are recomputed from
        // the cell's width on every call.
        valueLabel->setFrame(CGRectMake(290 - size.width, 12, size.width, size.height));
        valueLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        valueLabel->setTag(ValueLabelTag);
        valueLabel->setText(ValueText(Position));
    }
    if (!slider) {
        slider = std::make_shared<UISlider>(
            CGRectMake(10, 12, 280 - valueLabel->frame().size.width - 10, 7));
        slider->setBackgroundColor(UIColor::controlBackgroundColor());
        slider->setMinimumValue(Minimum);
        slider->setMaximumValue(Maximum);
        slider->setContinuous(true);
        slider->setValue(Position);
        slider->setTag(ControlTag);
        slider->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        // The slider may outlive the element in a reused cell.
        std::weak_ptr<FormElement> weak = weak_from_this();
        // The cast relies on the owner being this element; a change that arrives after the element
        // is gone does nothing.
        slider->AddHandler(UIControlEventValueChanged, [weak](const auto&) {
            if (auto self = std::static_pointer_cast<SliderElement>(weak.lock()))
                self->OnSliderValueChanged();
        });
    }
    std::shared_ptr<UITableViewCell> cell = forms_detail::Dequeue(tableView, CellKey);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(CellKey));
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    } else {
        // A reused cell may hold another slider row's views under these tags, so they are removed
        // before this row's are added.
        RemoveTaggedView(cell, ControlTag);
        RemoveTaggedView(cell, ValueLabelTag);
    }
    // The value keeps the row's trailing margin; the slider reaches up to it.
    CGFloat width = cell->contentView()->bounds().size.width;
    CGRect label = valueLabel->frame();
    label.origin.x = width - UITableViewCell::TextMargin - label.size.width;
    valueLabel->setFrame(label);
    CGRect track = slider->frame();
    // With the label at x 250 and the slider at x 10, the track is 250 - 10 - 10 = 230; a label
    // lying further left gives zero, never a negative width.
    track.size.width = std::max(0.0, label.origin.x - SliderGap - track.origin.x);
    slider->setFrame(track);
    cell->contentView()->addSubview(slider);
    cell->contentView()->addSubview(valueLabel);
    return cell;
}

void SliderElement::OnSliderValueChanged()
{
    // A change that arrives after Release has dropped the slider is ignored.
    if (!slider)
        return;
    Position = slider->value();
    if (valueLabel)
        valueLabel->setText(ValueText(Position));
}

void SliderElement::Release(bool disposing)
{
    if (disposing)
        slider.reset();
}
