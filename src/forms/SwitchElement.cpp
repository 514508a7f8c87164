/*
 * Shows a boolean as a row whose switch writes IsOn on every change. One switch per element is
 * made lazily in MakeCell and moved into whichever cell the table hands out. Its value-changed
 * handler reaches the element through a weak pointer. Release(true) drops the switch, so the next
 * MakeCell builds a fresh one set from IsOn.
 */
#include "forms/SwitchElement.h"

#include "forms/FormToolkit.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"

using namespace platform;

SwitchElement::SwitchElement(std::optional<std::string> caption, bool isOn)
    : FormElement(std::move(caption))
    , IsOn(isOn)
{
}

std::optional<std::string> SwitchElement::SummaryText()
{
    // Copied from the fixed On or Off text, picked by IsOn.
    return std::string(IsOn ? OnText : OffText);
}

std::shared_ptr<UITableViewCell> SwitchElement::MakeCell(const Ref<UITableView>& tableView)
{
    if (!switchControl) {
        switchControl = std::make_shared<UISwitch>(CGRectMake(198, 8, 94, 27));
        switchControl->setBackgroundColor(UIColor::controlBackgroundColor());
        switchControl->setTag(ControlTag);
        switchControl->setOn(IsOn);
        // The switch may outlive the element in a reused cell.
        std::weak_ptr<FormElement> weak = weak_from_this();
        switchControl->AddHandler(UIControlEventValueChanged, [weak](const auto&) {
            if (auto self = std::static_pointer_cast<SwitchElement>(weak.lock()))
                self->OnSwitchValueChanged();
        });
    }
    std::shared_ptr<UITableViewCell> cell = forms_detail::Dequeue(tableView, CellKey);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(CellKey));
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    } else {
        // A reused cell may still hold a switch under ControlTag, this element's or another's, and
        // it is taken out before this one is added.
        RemoveTaggedView(cell, ControlTag);
    }
    // The switch keeps the row's trailing margin and the caption the rest, over two lines when
    // one is not enough.
    CGRect frame = switchControl->frame();
    frame.size = switchControl->sizeThatFits(frame.size);
    // The switch is right-aligned: with a 320-wide content view and a 51-wide switch, x is 320 −
    // margin − 51.
    frame.origin.x
        = cell->contentView()->bounds().size.width - UITableViewCell::TextMargin - frame.size.width;
    switchControl->setFrame(frame);
    switchControl->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    cell->textLabel()->setNumberOfLines(2);
    cell->textLabel()->setText(Caption);
    cell->contentView()->addSubview(switchControl);
    return cell;
}

void SwitchElement::OnSwitchValueChanged()
{
    if (switchControl)
        IsOn = switchControl->isOn();
}

void SwitchElement::Release(bool disposing)
{
    if (disposing)
        switchControl.reset();
}
