#pragma once

#include "platform/graphics/UIFont.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/NSIndexSet.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum UITableViewStyle : int {
    UITableViewStylePlain = 0,
    UITableViewStyleGrouped = 1,
};

enum UITableViewRowAnimation : int {
    UITableViewRowAnimationFade = 0,
    UITableViewRowAnimationRight = 1,
    UITableViewRowAnimationLeft = 2,
    UITableViewRowAnimationTop = 3,
    UITableViewRowAnimationBottom = 4,
    UITableViewRowAnimationNone = 5,
};

enum UITableViewScrollPosition : int {
    UITableViewScrollPositionNone = 0,
    UITableViewScrollPositionTop = 1,
    UITableViewScrollPositionMiddle = 2,
    UITableViewScrollPositionBottom = 3,
};

// A list of rows in sections. The table keeps its own row counts (set by reloadData, changed by
// inserts and deletes) and cells only for the rows inside its frame at the current scroll
// offset; rows scrolled away hand their cells to a reuse queue per identifier.
//
// The table holds its data source and delegate strongly until they are replaced; they should
// hold it weakly. When the data source's counts disagree with the table's after an update, the
// table reloads instead of failing. Index paths outside the table's counts are
// argument-out-of-range failures. Main thread only.
class UITableView : public UIScrollView {
    CALYXO_OBJECT
public:
    UITableView();
    UITableView(CGRect frame, UITableViewStyle style);

    UITableViewStyle style() const { return tableStyle; }
    // For interface files, which create the table before they read its style.
    void SetStyleBeforeLoad(UITableViewStyle style) { tableStyle = style; }

    const Ref<UITableViewDataSource>& dataSource() const { return source; }
    void setDataSource(std::shared_ptr<UITableViewDataSource> dataSource);
    const Ref<UITableViewDelegate>& delegate() const { return tableDelegate; }
    void setDelegate(std::shared_ptr<UITableViewDelegate> delegate);

    CGFloat rowHeight() const { return defaultRowHeight; }
    void setRowHeight(CGFloat height);
    // The fonts of section titles and how far their text keeps from the table's sides; the
    // table takes a title's height from them and the screen draws with them.
    static UIFontRef SectionHeaderFont();
    static UIFontRef SectionFooterFont();
    static constexpr CGFloat SectionTitleInset = 16;

    // The least height of a titled header or footer; a longer title takes more.
    CGFloat sectionHeaderHeight() const { return headerHeight; }
    void setSectionHeaderHeight(CGFloat height) { headerHeight = height; }
    CGFloat sectionFooterHeight() const { return footerHeight; }
    void setSectionFooterHeight(CGFloat height) { footerHeight = height; }

    // Asks the data source for its counts anew and rebuilds the visible cells before returning.
    // Clears the selection.
    void reloadData();
    int numberOfSections() const { return static_cast<int>(sections.size()); }
    // The table's own count.
    int numberOfRowsInSection(int section) const;

    // The cell of a visible row; nothing for a row off screen.
    Ref<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath) const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell) const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    // A cell handed back earlier under the identifier, or nothing.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(
        const std::string& identifier);

    void reloadRowsAtIndexPaths(
        const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(
        const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void insertRowsAtIndexPaths(
        const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void insertSections(const NSIndexSet& sections, UITableViewRowAnimation animation);
    void deleteSections(const NSIndexSet& sections, UITableViewRowAnimation animation);

    void scrollToRowAtIndexPath(
        const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected; }
    void selectRowAtIndexPath(
        const NSIndexPath& indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);

    bool isEditing() const { return editing; }
    void setEditing(bool editing, bool animated);

    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath) const;
    CGRect rectForHeaderInSection(int section) const;
    CGRect rectForFooterInSection(int section) const;
    // What the data source and delegate gave for the section at the last reload.
    std::optional<std::string> headerTitleForSection(int section) const;
    std::optional<std::string> footerTitleForSection(int section) const;
    Ref<UIView> headerViewForSection(int section) const;
    Ref<UIView> footerViewForSection(int section) const;

    // What the user does (the screen and the test driver call these). A tap selects the row
    // (not in editing mode): willSelect, didDeselect of the row selected before, didSelect.
    void TapRow(const NSIndexPath& indexPath);
    // Only a visible row whose accessory is the detail-disclosure button reports the tap.
    void TapAccessoryButton(const NSIndexPath& indexPath);
    // Editing mode only, and only rows the data source lets be edited (moved).
    void DeleteRow(const NSIndexPath& indexPath);
    void MoveRow(const NSIndexPath& from, const NSIndexPath& to);

    void layoutSubviews() override;

protected:
    void ContentOffsetChanged() override;

private:
    struct Section {
        int rows = 0;
        std::vector<CGFloat> rowTops; // rows + 1 offsets from the first row; empty: uniform heights
        CGFloat header = 0;
        CGFloat footer = 0;
        CGFloat top = 0; // y of the section's header in the content
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
        std::shared_ptr<UIView> headerView;
        std::shared_ptr<UIView> footerView;
    };

    Ref<UITableView> Self();
    bool Asks(const Ref<UITableViewDataSource>& object, const char* selector) const;
    bool Asks(const Ref<UITableViewDelegate>& object, const char* selector) const;
    void CheckPath(const NSIndexPath& path, const char* call) const;
    void CheckSection(int section, const char* call) const;

    int AskRowCount(int section);
    void AskSectionDetails(int section);
    void AskRowHeights(int section);
    std::shared_ptr<UITableViewCell> AskCell(const NSIndexPath& path);
    bool CountsAgree();

    CGFloat RowTop(const Section& s, int row) const;
    CGFloat RowHeight(const Section& s, int row) const;
    void Layout();
    void LayoutVisibleCells();
    std::vector<NSIndexPath> VisiblePaths() const;
    void Enqueue(const std::shared_ptr<UITableViewCell>& cell);
    void PlaceCell(const NSIndexPath& path, const std::shared_ptr<UITableViewCell>& cell);
    void PlaceSectionViews();
    void RemoveSectionViews(const Section& section);

    UITableViewStyle tableStyle = UITableViewStylePlain;
    Ref<UITableViewDataSource> source;
    Ref<UITableViewDelegate> tableDelegate;
    CGFloat defaultRowHeight = 44;
    CGFloat headerHeight = 22;
    CGFloat footerHeight = 22;
    std::vector<Section> sections;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reuse;
    std::optional<NSIndexPath> selected;
    bool editing = false;
    bool laying = false; // inside LayoutVisibleCells: a reload asked meanwhile runs after it
    bool reloadAsked = false;
};

} // namespace platform
