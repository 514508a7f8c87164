#pragma once

// Where the parts the renderer draws itself (bar items, back buttons, alert buttons, cell
// accessories and editing controls) lie. Drawing and input both use these, so a click lands
// on what is drawn there. Main thread.

#include "platform/graphics/CGGeometry.h"
#include "platform/render/ControlDrawing.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"

#include <optional>
#include <vector>

namespace platform::render {

// The items of a toolbar, left to right from its left edge, each as wide as it needs; in the
// toolbar's own coordinates.
std::vector<CGRect> ToolbarItemRects(const UIToolbar& toolbar);

struct NavigationBarLayout {
    std::optional<CGRect> back;
    std::optional<CGRect> left;
    std::optional<CGRect> right;
    CGRect title;
};
NavigationBarLayout LayOutNavigationBar(const UINavigationBar& bar);

struct AlertLayout {
    CGRect title {};
    CGRect message {};
    std::vector<CGRect> buttons;
};
// In the alert's own coordinates, matching the alert's own size.
AlertLayout LayOutAlert(const UIAlertView& alert);
UIFontRef AlertTitleFont();
UIFontRef AlertMessageFont();

// The margins of a cell around its content view: the delete control on the left while editing,
// the accessory and then the reorder control on the right. In the cell's coordinates.
struct CellRegions {
    std::optional<CGRect> deleteControl;
    std::optional<CGRect> accessory;
    std::optional<CGRect> reorderControl;
};
CellRegions CellRegionsOf(const UITableViewCell& cell);

// Where a label's text may go, in the label's coordinates: its bounds, ending where the
// scroll view it lies in stops showing it, and, for a cell's text and detail labels, short of
// the views the cell holds beside them (a star, a switch). A text that does not fit there ends
// in an ellipsis.
CGRect LabelRoom(const UILabel& label);
// The label's text as it is drawn in its room.
TextStyle LabelTextStyle(const UILabel& label);
TextFit FitLabel(const UILabel& label);

// A text field as it is drawn: text, caret, selection and how far it is scrolled.
TextFieldLook LookOfTextField(const UITextField& field);
// Scrolls the field's text as little as it takes to show its caret; drawing does it each frame,
// so a click lands on the character drawn under it.
void KeepCaretInView(const UITextField& field);

} // namespace platform::render
