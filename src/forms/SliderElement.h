#pragma once

#include "forms/FormElement.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"

// A row that is all slider, with the value written at its right. Position follows the slider.
class SliderElement : public FormElement {
public:
    static constexpr std::string_view CellKey = "FormSlider";

    // No caption.
    SliderElement(int decimals, float position);

    using FormElement::Release;
    // Position, without rounding.
    std::optional<std::string> SummaryText() override;
    // The slider and its value label are made by the first call and moved into later cells.
    // Decimals outside 0..15: argument-out-of-range failure.
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    // Drops the slider; the value label stays.
    void Release(bool disposing) override;

    void OnSliderValueChanged();
    // The value rounded to Decimals places, halves to even.
    std::string ValueText(double value) const;

    std::shared_ptr<platform::UISlider> slider;
    std::shared_ptr<platform::UILabel> valueLabel;
    float Position;
    float Minimum = 0;
    float Maximum = 1;
    int Decimals = 0;
};
