#pragma once

#include "forms/FormElement.h"
#include "platform/ui/UISwitch.h"

// A row with a caption and an on/off switch; IsOn follows the switch at once.
class SwitchElement : public FormElement {
public:
    static constexpr std::string_view CellKey = "FormSwitch";
    static constexpr std::string_view OnText = "On";
    static constexpr std::string_view OffText = "Off";

    SwitchElement(std::optional<std::string> caption, bool isOn);

    using FormElement::Release;
    std::optional<std::string> SummaryText() override;
    // The switch is made by the first call, set from IsOn then, and moved into every later cell.
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    void Release(bool disposing) override;

    void OnSwitchValueChanged();

    std::shared_ptr<platform::UISwitch> switchControl;
    bool IsOn;
};
