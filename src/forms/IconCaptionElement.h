#pragma once

#include "forms/ActionList.h"
#include "forms/FormElement.h"
#include "forms/IRowHeightElement.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

// A row with an icon at its left and a caption; at least as tall as a home-screen icon.
class IconCaptionElement : public FormElement, public IRowHeightElement {
public:
    static constexpr std::string_view CellKey = "FormIconCaption";
    static constexpr std::string_view NoIconMessage = "An icon row needs an icon";

    // An icon of none: a failure with NoIconMessage.
    IconCaptionElement(platform::UIImageRef icon, std::optional<std::string> caption);
    IconCaptionElement(
        platform::UIImageRef icon, std::optional<std::string> caption, ActionList::Action action);

    using FormElement::Release;
    // Raises Activated, then deselects the row.
    void OnRowSelected(DialogViewController& dialog,
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::shared_ptr<platform::UITableViewCell> MakeCell(
        const platform::Ref<platform::UITableView>& tableView) override;
    void Release(bool disposing) override;
    // The caption's height plus a margin, never below 63 points. A caption of none: an
    // argument-none failure.
    float RowHeight(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

    // The caption font, the toolkit's font at 17 points until another is set.
    platform::UIFontRef TextFont();
    void SetTextFont(platform::UIFontRef font);

    ActionList::ActionId AddActivated(ActionList::Action action);
    void RemoveActivated(ActionList::ActionId id);

    // A 57 × 57 badge: the template with a small white text at the top and a large black one
    // at the bottom, each centred.
    static platform::UIImageRef MakeBadgeImage(const platform::UIImageRef& templateImage,
        std::string_view topText, std::string_view bottomText);

    platform::UIImageRef Icon;
    platform::UIFontRef textFont;
    ActionList Activated;
    int CaptionLineBreak = 4;
    int CaptionContentMode = 7;
    int CaptionLineCount = 1;
    int RowAccessory = 0;
};
