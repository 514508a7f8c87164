#pragma once

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <optional>
#include <string>

namespace platform {

enum UITableViewCellStyle : int {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleSubtitle = 3,
};

enum UITableViewCellAccessoryType : int {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryDetailDisclosureButton = 2,
    UITableViewCellAccessoryCheckmark = 3,
};

enum UITableViewCellSelectionStyle : int {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
};

enum UITableViewCellEditingStyle : int {
    UITableViewCellEditingStyleNone = 0,
    UITableViewCellEditingStyleDelete = 1,
    UITableViewCellEditingStyleInsert = 2,
};

// One row of a table. A cell handed back for reuse keeps everything it had (subviews, tags,
// colours, hidden states, images); only its selection is cleared. Its image view and labels are
// laid out again whenever the frame, the image, a text, the editing controls or the views added
// to the content view change; the labels end short of a view the content view holds beside them.
class UITableViewCell : public UIView {
    CALYXO_OBJECT
public:
    UITableViewCell();
    // A style other than the three is an argument-out-of-range failure.
    UITableViewCell(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);

    // The margin on either side of the texts, which views placed beside them keep too.
    static constexpr double TextMargin = 10;

    UITableViewCellStyle style() const { return cellStyle; }
    const std::optional<std::string>& reuseIdentifier() const { return identifier; }

    // The parts are in place from the first access on, so that every change to them lays the
    // cell out again.
    const Ref<UILabel>& textLabel() const
    {
        EnsureSubviews();
        return text;
    }
    // Nothing for the default style.
    const Ref<UILabel>& detailTextLabel() const
    {
        EnsureSubviews();
        return detail;
    }
    const Ref<UIImageView>& imageView() const
    {
        EnsureSubviews();
        return image;
    }
    // Where the cell's own subviews usually go; it fills the cell.
    const Ref<UIView>& contentView() const
    {
        EnsureSubviews();
        return content;
    }

    UITableViewCellAccessoryType accessoryType() const { return accessory; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    UITableViewCellSelectionStyle selectionStyle() const { return selection; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { selection = style; }
    bool showsReorderControl() const { return reorderControl; }
    void setShowsReorderControl(bool on);
    bool isEditing() const { return editing; }
    void setEditing(bool editing, bool animated = false);
    bool isSelected() const { return selected; }
    void setSelected(bool selected, bool animated = false);

    // Called by the table before it hands the cell out again.
    virtual void prepareForReuse();

    void layoutSubviews() override;
    std::optional<std::string> DisplayedText() const override { return text->text(); }

protected:
    void EnsureSubviews() const override;
    // Its image or a label changed: laid out again, as a reused cell shows new contents.
    void SubviewContentChanged(UIView& changed) override;

private:
    void Build();

    UITableViewCellStyle cellStyle = UITableViewCellStyleDefault;
    std::optional<std::string> identifier;
    Ref<UIView> content;
    Ref<UILabel> text;
    Ref<UILabel> detail;
    Ref<UIImageView> image;
    UITableViewCellAccessoryType accessory = UITableViewCellAccessoryNone;
    UITableViewCellSelectionStyle selection = UITableViewCellSelectionStyleBlue;
    bool reorderControl = false;
    bool editing = false;
    bool selected = false;
    bool built = false;
};

} // namespace platform
