/*
 * Lays out a sectioned list inside a scroll view and keeps cells only for the rows inside the
 * frame. reloadData fills the sections vector from the data source and delegate: row counts,
 * titles, header and footer views, and optional per-row heights. Layout then stacks the sections
 * to set each top and the content size, and LayoutVisibleCells swaps cells in and out of the
 * visible map, recycling departing cells through the reuse queue. Row and section edits shift the
 * visible cells and the selection by hand, then compare counts with the data source through
 * CountsAgree and fall back to a full reload when they differ. The laying flag guards re-entry:
 * offset changes made during layout are skipped, and reloads asked for during cell layout are
 * deferred.
 */
#include "platform/ui/UITableView.h"

#include "platform/foundation/Failure.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIThread.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

    // Space above and below the sections of a grouped table that show no header or footer.
    constexpr CGFloat GroupedSectionGap = 10;
    // Above and below a section title's text; a grouped table sets its sections further apart.
    constexpr CGFloat TitlePadding = 3;
    constexpr CGFloat GroupedTitlePadding = 6;

    // Turns NaN, infinite, zero or negative heights into 0, so a bad answer collapses the row or
    // section instead of corrupting the stacked offsets.
    CGFloat UsableHeight(CGFloat h) { return std::isfinite(h) && h > 0 ? h : 0; }

    // Text for failure messages; section 2, row 5 gives "row 5 of section 2".
    std::string PathText(const NSIndexPath& path)
    {
        return "row " + std::to_string(path.row) + " of section " + std::to_string(path.section);
    }

} // namespace

const ClassInfo& UITableView::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UITableView, UIScrollView>("UITableView").Register();
    return info;
}

UITableView::UITableView() = default;

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame)
    , tableStyle(style)
{
}

UIFontRef UITableView::SectionHeaderFont() { return UIFont::boldSystemFontOfSize(13); }
UIFontRef UITableView::SectionFooterFont() { return UIFont::systemFontOfSize(13); }

Ref<UITableView> UITableView::Self() { return Ref<UITableView>(SharedAs<UITableView>()); }

// True only when the object is set and implements the optional selector. Callers skip the call
// otherwise and keep their default value.
bool UITableView::Asks(const Ref<UITableViewDataSource>& object, const char* selector) const
{
    return object && object->RespondsToSelector(selector);
}

bool UITableView::Asks(const Ref<UITableViewDelegate>& object, const char* selector) const
{
    return object && object->RespondsToSelector(selector);
}

void UITableView::setDataSource(std::shared_ptr<UITableViewDataSource> dataSource)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Does not reload: the table keeps its old sections and counts until reloadData runs.
    source = Ref<UITableViewDataSource>(std::move(dataSource));
}

void UITableView::setDelegate(std::shared_ptr<UITableViewDelegate> delegate)
{
    CALYXO_ASSERT_MAIN_THREAD();
    tableDelegate = Ref<UITableViewDelegate>(std::move(delegate));
}

void UITableView::setRowHeight(CGFloat height)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Sections whose rowTops were already built keep their stored offsets; only sections with
    // uniform heights pick up the new value on this relayout.
    defaultRowHeight = UsableHeight(height);
    Layout();
    LayoutVisibleCells();
}

// Every accessor taking a section runs this before indexing sections. The failure names the
// caller's selector and the table's current section count.
void UITableView::CheckSection(int section, const char* call) const
{
    if (section < 0 || section >= numberOfSections())
        throw Failure(FailureKind::ArgumentOutOfRange,
            std::string(call) + ": section " + std::to_string(section) + " outside a table of "
                + std::to_string(numberOfSections()) + " sections");
}

void UITableView::CheckPath(const NSIndexPath& path, const char* call) const
{
    CheckSection(path.section, call);
    // The table's own count bounds the row, not the data source's.
    int rows = sections[path.section].rows;
    if (path.row < 0 || path.row >= rows)
        throw Failure(FailureKind::ArgumentOutOfRange,
            std::string(call) + ": " + PathText(path) + " outside a section of "
                + std::to_string(rows) + " rows");
}

int UITableView::numberOfRowsInSection(int section) const
{
    CheckSection(section, "numberOfRowsInSection:");
    return sections[section].rows;
}

int UITableView::AskRowCount(int section)
{
    // Starts at 0, so a missing data source, or a callback that never assigns, yields an empty
    // section; a negative answer is clamped to 0 on return.
    int rows = 0;
    if (source) {
        auto self = Self();
        uidetail::Dispatch(
            "table data source", [&] { rows = source->numberOfRowsInSection(self, section); });
    }
    return std::max(0, rows);
}

// Builds rowTops as a running sum when the delegate answers per-row heights; otherwise leaves it
// empty so RowTop and RowHeight use defaultRowHeight. Example: answers 30, the default marker and
// 50, with a row height of 44, give rowTops {0, 30, 74, 124}.
void UITableView::AskRowHeights(int section)
{
    Section& s = sections[section];
    s.rowTops.clear();
    if (!Asks(tableDelegate, "tableView:heightForRowAtIndexPath:"))
        return;
    auto self = Self();
    s.rowTops.reserve(s.rows + 1);
    CGFloat y = 0;
    s.rowTops.push_back(0);
    for (int row = 0; row < s.rows; ++row) {
        CGFloat h = UITableViewDefaultHeight;
        uidetail::Dispatch("table delegate", [&] {
            h = tableDelegate->heightForRowAtIndexPath(self, NSIndexPath { section, row });
        });
        // The default marker means "use rowHeight"; any other answer is sanitized.
        y += h == UITableViewDefaultHeight ? defaultRowHeight : UsableHeight(h);
        s.rowTops.push_back(y);
    }
}

void UITableView::AskSectionDetails(int section)
{
    Section& s = sections[section];
    // Old header and footer views leave the table before they are replaced, so a view the delegate
    // no longer returns does not linger as a subview.
    RemoveSectionViews(s);
    s.headerTitle.reset();
    s.footerTitle.reset();
    s.headerView.reset();
    s.footerView.reset();
    auto self = Self();
    if (Asks(source, "tableView:titleForHeaderInSection:"))
        uidetail::Dispatch("table data source",
            [&] { s.headerTitle = source->titleForHeaderInSection(self, section); });
    if (Asks(source, "tableView:titleForFooterInSection:"))
        uidetail::Dispatch("table data source",
            [&] { s.footerTitle = source->titleForFooterInSection(self, section); });
    if (Asks(tableDelegate, "tableView:viewForHeaderInSection:"))
        uidetail::Dispatch("table delegate",
            [&] { s.headerView = tableDelegate->viewForHeaderInSection(self, section); });
    if (Asks(tableDelegate, "tableView:viewForFooterInSection:"))
        uidetail::Dispatch("table delegate",
            [&] { s.footerView = tableDelegate->viewForFooterInSection(self, section); });

    const bool grouped = tableStyle == UITableViewStyleGrouped;
    // A title takes the room its text needs (a footer wraps), and at least the set height, so
    // it never runs into the section below.
    auto defaultHeight
        = [&](const std::shared_ptr<UIView>& view, const std::optional<std::string>& title,
              CGFloat titled, bool wraps) -> CGFloat {
        // A custom view takes its height from its own frame.
        if (view)
            return view->frame().size.height;
        // An untitled section in a grouped table keeps a 10-point gap; in a plain table it
        // collapses to 0.
        if (!title)
            return grouped ? GroupedSectionGap : 0;
        // A footer wraps within the width minus both insets (at least 1 point wide); a header
        // takes one line of the bold font. Example: in a plain table, a line height of 15.5 gives
        // ceil(15.5) + 2 * 3 = 22, equal to the default minimum.
        CGFloat text = wraps ? sizeWithFont(*title, SectionFooterFont(),
                           CGSizeMake(std::max(1.0, frame().size.width - 2 * SectionTitleInset),
                               UnboundedTextExtent),
                           UILineBreakModeWordWrap)
                                   .height
                             : SectionHeaderFont()->lineHeight();
        return std::max(
            titled, std::ceil(text) + 2 * (grouped ? GroupedTitlePadding : TitlePadding));
    };
    s.header = defaultHeight(s.headerView, s.headerTitle, headerHeight, false);
    s.footer = defaultHeight(s.footerView, s.footerTitle, footerHeight, true);
    // An explicit delegate height overrides everything above, including a custom view's own
    // height; the default marker keeps the computed value.
    if (Asks(tableDelegate, "tableView:heightForHeaderInSection:")) {
        CGFloat h = UITableViewDefaultHeight;
        uidetail::Dispatch(
            "table delegate", [&] { h = tableDelegate->heightForHeaderInSection(self, section); });
        if (h != UITableViewDefaultHeight)
            s.header = UsableHeight(h);
    }
    if (Asks(tableDelegate, "tableView:heightForFooterInSection:")) {
        CGFloat h = UITableViewDefaultHeight;
        uidetail::Dispatch(
            "table delegate", [&] { h = tableDelegate->heightForFooterInSection(self, section); });
        if (h != UITableViewDefaultHeight)
            s.footer = UsableHeight(h);
    }
}

std::shared_ptr<UITableViewCell> UITableView::AskCell(const NSIndexPath& path)
{
    std::shared_ptr<UITableViewCell> cell;
    if (source) {
        auto self = Self();
        // A null cell from the data source is raised as a failure inside the dispatch, so it is
        // reported the same way as a throwing callback.
        uidetail::Dispatch("table data source", [&] {
            cell = source->cellForRowAtIndexPath(self, path);
            if (!cell)
                throw Failure(FailureKind::UsedNothing,
                    "the table's data source gave no cell for " + PathText(path));
        });
    }
    // A row whose cell failed shows empty rather than taking the table down.
    if (!cell)
        cell = std::make_shared<UITableViewCell>();
    return cell;
}

// Asks the data source for its section and row counts and compares them with the table's own,
// section by section, stopping at the first difference. Without numberOfSectionsInTableView, the
// source counts as one section.
bool UITableView::CountsAgree()
{
    int count = 1;
    if (Asks(source, "numberOfSectionsInTableView:")) {
        auto self = Self();
        uidetail::Dispatch(
            "table data source", [&] { count = source->numberOfSectionsInTableView(self); });
    }
    if (std::max(0, count) != numberOfSections())
        return false;
    for (int section = 0; section < numberOfSections(); ++section) {
        if (AskRowCount(section) != sections[section].rows)
            return false;
    }
    return true;
}

void UITableView::reloadData()
{
    CALYXO_ASSERT_MAIN_THREAD();
    // A reload asked for during cell layout (for example from a cell callback) is recorded and run
    // by LayoutVisibleCells when it finishes, so the visible map is not cleared while it is being
    // walked.
    if (laying) {
        reloadAsked = true;
        return;
    }
    // Visible cells go back into the reuse queue before the maps are cleared, so the data source
    // can dequeue them while it answers for the new rows.
    for (auto& [path, cell] : visible)
        Enqueue(cell);
    visible.clear();
    for (const Section& s : sections)
        RemoveSectionViews(s);
    sections.clear();
    selected.reset();

    // No data source means no sections; a data source without a section-count method means one
    // section.
    int count = source ? 1 : 0;
    if (Asks(source, "numberOfSectionsInTableView:")) {
        auto self = Self();
        uidetail::Dispatch(
            "table data source", [&] { count = source->numberOfSectionsInTableView(self); });
    }
    sections.resize(std::max(0, count));
    for (int section = 0; section < numberOfSections(); ++section) {
        // The row count comes first because AskRowHeights loops over s.rows.
        sections[section].rows = AskRowCount(section);
        AskSectionDetails(section);
        AskRowHeights(section);
    }
    Layout();
    LayoutVisibleCells();
}

// The row's top in the content: section top plus header, then either row × defaultRowHeight or the
// stored offset. Row s.rows gives the bottom of the last row, where the footer starts. Example:
// top 100, header 22, uniform height 44, row 2 gives 210.
CGFloat UITableView::RowTop(const Section& s, int row) const
{
    CGFloat first = s.top + s.header;
    if (s.rowTops.empty())
        return first + row * defaultRowHeight;
    return first + s.rowTops[std::clamp(row, 0, s.rows)];
}

// With rowTops set, the row must lie in 0..rows-1; the height is the difference of neighbouring
// offsets.
CGFloat UITableView::RowHeight(const Section& s, int row) const
{
    if (s.rowTops.empty())
        return defaultRowHeight;
    return s.rowTops[row + 1] - s.rowTops[row];
}

// Each section's top is where the previous footer ended. Example: two plain sections, each with a
// 22 header, three 44-point rows and no footer, get tops 0 and 154 and a content height of 308.
void UITableView::Layout()
{
    CGFloat y = 0;
    for (Section& s : sections) {
        s.top = y;
        y = RowTop(s, s.rows) + s.footer;
    }
    setContentSize(CGSizeMake(frame().size.width, y));
    // The offset stays inside the content so that a shorter list is not scrolled past its end.
    CGFloat maxOffset = std::max(0.0, y - frame().size.height);
    CGPoint offset = contentOffset();
    // Example: content 300 high in a 400 frame gives a maxOffset of 0, so any positive offset
    // snaps back to the top.
    if (offset.y > maxOffset || offset.y < 0) {
        bool was = laying;
        laying = true; // the offset change must not lay out cells on its own
        setContentOffset(CGPointMake(offset.x, std::clamp(offset.y, 0.0, maxOffset)));
        laying = was;
    }
    // Header and footer views follow the tops just computed.
    PlaceSectionViews();
}

// Collects every row with positive height that overlaps the frame's window at the current offset,
// in section order and then row order; LayoutVisibleCells searches this list with binary_search.
std::vector<NSIndexPath> UITableView::VisiblePaths() const
{
    std::vector<NSIndexPath> paths;
    CGFloat top = contentOffset().y;
    CGFloat bottom = top + frame().size.height;
    // A zero or negative frame height shows no rows.
    if (bottom <= top)
        return paths;
    for (int section = 0; section < numberOfSections(); ++section) {
        const Section& s = sections[section];
        // Skips empty sections and sections wholly above or below the window.
        if (s.rows == 0 || RowTop(s, s.rows) <= top || RowTop(s, 0) >= bottom)
            continue;
        // The first row whose bottom lies below the top edge.
        int first = 0;
        if (s.rowTops.empty()) {
            // Example: window top 300, first row at 122, height 44: floor(178 / 44) = 4, and row 4
            // spans 298..342, so it is the first row shown.
            first = defaultRowHeight > 0
                ? static_cast<int>(std::floor((top - RowTop(s, 0)) / defaultRowHeight))
                : 0;
            first = std::clamp(first, 0, s.rows - 1);
        } else {
            CGFloat local = top - RowTop(s, 0);
            // upper_bound finds the first offset past local, and the row before it contains local.
            // Example: rowTops {0, 30, 74, 124} and local 40 land on index 2, so the first row is
            // 1.
            auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), local);
            first = std::clamp(static_cast<int>(it - s.rowTops.begin()) - 1, 0, s.rows - 1);
        }
        for (int row = first; row < s.rows; ++row) {
            CGFloat y = RowTop(s, row);
            if (y >= bottom)
                break;
            // Rows that were sanitized to zero height never get cells.
            if (y + RowHeight(s, row) > top && RowHeight(s, row) > 0)
                paths.push_back(NSIndexPath { section, row });
        }
    }
    return paths;
}

// Detaches the cell. Cells without a non-empty reuse identifier are not queued, so the table holds
// them no longer.
void UITableView::Enqueue(const std::shared_ptr<UITableViewCell>& cell)
{
    cell->removeFromSuperview();
    const auto& id = cell->reuseIdentifier();
    if (id && !id->empty())
        reuse[*id].push_back(cell);
}

// Frame, editing state and selection are set on every placement, so a reused or shifted cell
// always matches its current path. The cell is added only if it is not already a subview.
void UITableView::PlaceCell(const NSIndexPath& path, const std::shared_ptr<UITableViewCell>& cell)
{
    const Section& s = sections[path.section];
    cell->setFrame(CGRectMake(0, RowTop(s, path.row), frame().size.width, RowHeight(s, path.row)));
    cell->setEditing(editing);
    cell->setSelected(selected == path);
    if (cell->superview().Get() != this)
        addSubview(cell);
}

void UITableView::LayoutVisibleCells()
{
    // Re-entry, such as a cell callback that scrolls the table, is ignored while a pass runs.
    if (laying)
        return;
    laying = true;
    std::vector<NSIndexPath> paths = VisiblePaths();
    // Cells of rows that left the window are recycled first, so the data source can dequeue them
    // for the rows coming in.
    for (auto it = visible.begin(); it != visible.end();) {
        if (!std::binary_search(paths.begin(), paths.end(), it->first)) {
            Enqueue(it->second);
            it = visible.erase(it);
        } else {
            ++it;
        }
    }
    for (const NSIndexPath& path : paths) {
        auto it = visible.find(path);
        // Cells that are already visible are kept; only newly visible rows call the data source.
        std::shared_ptr<UITableViewCell> cell = it != visible.end() ? it->second : AskCell(path);
        visible[path] = cell;
        PlaceCell(path, cell);
    }
    laying = false;
    // Runs a reload that a callback asked for during this pass, now that the map is no longer in
    // use.
    if (reloadAsked) {
        reloadAsked = false;
        reloadData();
    }
}

void UITableView::PlaceSectionViews()
{
    for (int section = 0; section < numberOfSections(); ++section) {
        const Section& s = sections[section];
        if (s.headerView) {
            s.headerView->setFrame(rectForHeaderInSection(section));
            if (s.headerView->superview().Get() != this)
                addSubview(s.headerView);
        }
        if (s.footerView) {
            s.footerView->setFrame(rectForFooterInSection(section));
            if (s.footerView->superview().Get() != this)
                addSubview(s.footerView);
        }
    }
}

// Removes only views still parented to this table and leaves alone a view that was moved
// elsewhere.
void UITableView::RemoveSectionViews(const Section& s)
{
    if (s.headerView && s.headerView->superview().Get() == this)
        s.headerView->removeFromSuperview();
    if (s.footerView && s.footerView->superview().Get() == this)
        s.footerView->removeFromSuperview();
}

void UITableView::layoutSubviews()
{
    Layout();
    LayoutVisibleCells();
}

void UITableView::ContentOffsetChanged()
{
    // Skips the offset changes that Layout makes while clamping, because it sets laying first.
    if (laying)
        return;
    // Scrolling asks for new cells: first make sure the rows still exist.
    if (!CountsAgree()) {
        reloadData();
        return;
    }
    LayoutVisibleCells();
}

Ref<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& path) const
{
    // An out-of-range path throws; a valid path that is off screen returns nothing.
    CheckPath(path, "cellForRowAtIndexPath:");
    auto it = visible.find(path);
    return it == visible.end() ? nullptr : Ref<UITableViewCell>(it->second);
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const
{
    // A linear scan comparing cell identity.
    for (const auto& [path, shown] : visible) {
        if (shown.get() == &cell)
            return path;
    }
    return std::nullopt;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const
{
    std::vector<NSIndexPath> paths;
    // Returned in the visible map's key order.
    for (const auto& entry : visible)
        paths.push_back(entry.first);
    return paths;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const
{
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (const auto& entry : visible)
        cells.push_back(entry.second);
    return cells;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier)
{
    CALYXO_ASSERT_MAIN_THREAD();
    auto it = reuse.find(identifier);
    // An unknown identifier, or one whose queue has drained, gives nothing, and the data source
    // must create a cell.
    if (it == reuse.end() || it->second.empty())
        return nullptr;
    // Last in, first out; prepareForReuse runs before the cell is handed out.
    std::shared_ptr<UITableViewCell> cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void UITableView::reloadRowsAtIndexPaths(
    const std::vector<NSIndexPath>& paths, UITableViewRowAnimation)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // All paths are checked before anything changes, so one bad path leaves the table untouched.
    for (const NSIndexPath& path : paths)
        CheckPath(path, "reloadRowsAtIndexPaths:withRowAnimation:");
    if (!CountsAgree()) {
        reloadData();
        return;
    }
    // Heights may have changed, so every section is asked again and laid out before cells are
    // placed.
    bool heights = Asks(tableDelegate, "tableView:heightForRowAtIndexPath:");
    if (heights) {
        for (int section = 0; section < numberOfSections(); ++section)
            AskRowHeights(section);
        Layout();
    }
    // Reloaded rows lose their cells, and LayoutVisibleCells asks the data source for fresh ones;
    // rows off screen need nothing.
    for (const NSIndexPath& path : paths) {
        auto it = visible.find(path);
        if (it == visible.end())
            continue;
        Enqueue(it->second);
        visible.erase(it);
    }
    LayoutVisibleCells();
}

void UITableView::deleteRowsAtIndexPaths(
    const std::vector<NSIndexPath>& paths, UITableViewRowAnimation)
{
    CALYXO_ASSERT_MAIN_THREAD();
    for (const NSIndexPath& path : paths)
        CheckPath(path, "deleteRowsAtIndexPaths:withRowAnimation:");
    // Sorted and deduplicated, then handled in reverse, so shifting rows after each deletion does
    // not move paths still to be deleted. Example: deleting rows 1 and 3 removes 3 first, then 1,
    // and the cell at row 4 ends up at row 2.
    std::vector<NSIndexPath> order = paths;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (auto path = order.rbegin(); path != order.rend(); ++path) {
        std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> moved;
        for (auto& [p, cell] : visible) {
            if (p == *path)
                Enqueue(cell);
            else if (p.section == path->section && p.row > path->row)
                moved[NSIndexPath { p.section, p.row - 1 }] = cell;
            else
                moved[p] = cell;
        }
        visible = std::move(moved);
        // The selection is dropped if its row was deleted and moves up one if it lay below.
        if (selected == *path)
            selected.reset();
        else if (selected && selected->section == path->section && selected->row > path->row)
            --selected->row;
        Section& s = sections[path->section];
        --s.rows;
        // Drops the deleted row's end offset and shifts later offsets up by its height. Example:
        // {0, 30, 74, 124} without row 1 (height 44) becomes {0, 30, 80}.
        if (!s.rowTops.empty()) {
            CGFloat gone = s.rowTops[path->row + 1] - s.rowTops[path->row];
            s.rowTops.erase(s.rowTops.begin() + path->row + 1);
            for (size_t i = path->row + 1; i < s.rowTops.size(); ++i)
                s.rowTops[i] -= gone;
        }
    }
    // The data source must already have removed the rows; if its counts differ, a full reload
    // replaces the shifted state.
    if (!CountsAgree()) {
        reloadData();
        return;
    }
    Layout();
    LayoutVisibleCells();
}

void UITableView::insertRowsAtIndexPaths(
    const std::vector<NSIndexPath>& paths, UITableViewRowAnimation)
{
    CALYXO_ASSERT_MAIN_THREAD();
    std::vector<NSIndexPath> order = paths;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    // Checked against the counts as they grow: row n of a section of n rows appends.
    std::vector<int> rows;
    for (const Section& s : sections)
        rows.push_back(s.rows);
    // All paths are checked before anything moves, so a bad path leaves the table untouched.
    for (const NSIndexPath& path : order) {
        CheckSection(path.section, "insertRowsAtIndexPaths:withRowAnimation:");
        if (path.row < 0 || path.row > rows[path.section])
            throw Failure(FailureKind::ArgumentOutOfRange,
                "insertRowsAtIndexPaths:withRowAnimation:: " + PathText(path)
                    + " is past the section's end");
        ++rows[path.section];
    }
    // In sorted order, each insertion pushes later visible cells and the selection down one row;
    // the new rows have no cell until LayoutVisibleCells asks for one.
    for (const NSIndexPath& path : order) {
        std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> moved;
        for (auto& [p, cell] : visible) {
            if (p.section == path.section && p.row >= path.row)
                moved[NSIndexPath { p.section, p.row + 1 }] = cell;
            else
                moved[p] = cell;
        }
        visible = std::move(moved);
        if (selected && selected->section == path.section && selected->row >= path.row)
            ++selected->row;
        ++sections[path.section].rows;
    }
    if (!CountsAgree()) {
        reloadData();
        return;
    }
    // Sections with per-row heights are asked again in full because the new rows have no offsets;
    // uniform sections need nothing.
    for (const NSIndexPath& path : order) {
        if (!sections[path.section].rowTops.empty())
            AskRowHeights(path.section);
    }
    Layout();
    LayoutVisibleCells();
}

void UITableView::insertSections(const NSIndexSet& indexes, UITableViewRowAnimation)
{
    CALYXO_ASSERT_MAIN_THREAD();
    int count = numberOfSections();
    // Indexes are checked against the count as it grows, so each may be at most one past the
    // sections that exist by then.
    for (int index : indexes.Indexes()) {
        if (index > count)
            throw Failure(FailureKind::ArgumentOutOfRange,
                "insertSections:withRowAnimation:: section " + std::to_string(index)
                    + " is past the table's end");
        ++count;
    }
    // Each insertion shifts later visible cells and the selection down one section and adds an
    // empty Section.
    for (int index : indexes.Indexes()) {
        std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> moved;
        for (auto& [p, cell] : visible)
            moved[p.section >= index ? NSIndexPath { p.section + 1, p.row } : p] = cell;
        visible = std::move(moved);
        if (selected && selected->section >= index)
            ++selected->section;
        sections.insert(sections.begin() + index, Section {});
    }
    // Filled only after all inserts, so each index names its final position.
    for (int index : indexes.Indexes()) {
        sections[index].rows = AskRowCount(index);
        AskSectionDetails(index);
        AskRowHeights(index);
    }
    if (!CountsAgree()) {
        reloadData();
        return;
    }
    Layout();
    LayoutVisibleCells();
}

void UITableView::deleteSections(const NSIndexSet& indexes, UITableViewRowAnimation)
{
    CALYXO_ASSERT_MAIN_THREAD();
    for (int index : indexes.Indexes())
        CheckSection(index, "deleteSections:withRowAnimation:");
    const auto& order = indexes.Indexes();
    // In reverse of the set's order, so erasing one section does not shift the sections still to
    // be deleted.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        int index = *it;
        std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> moved;
        for (auto& [p, cell] : visible) {
            if (p.section == index)
                Enqueue(cell);
            else
                moved[p.section > index ? NSIndexPath { p.section - 1, p.row } : p] = cell;
        }
        visible = std::move(moved);
        if (selected && selected->section == index)
            selected.reset();
        else if (selected && selected->section > index)
            --selected->section;
        // Views leave the table before the section is erased, or they would stay as orphan
        // subviews.
        RemoveSectionViews(sections[index]);
        sections.erase(sections.begin() + index);
    }
    if (!CountsAgree()) {
        reloadData();
        return;
    }
    Layout();
    LayoutVisibleCells();
}

void UITableView::scrollToRowAtIndexPath(
    const NSIndexPath& path, UITableViewScrollPosition position, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    CheckPath(path, "scrollToRowAtIndexPath:atScrollPosition:animated:");
    CGRect row = rectForRowAtIndexPath(path);
    CGFloat height = frame().size.height;
    CGFloat y = contentOffset().y;
    switch (position) {
    case UITableViewScrollPositionTop:
        y = row.origin.y;
        break;
    case UITableViewScrollPositionMiddle:
        y = row.origin.y + row.size.height / 2 - height / 2;
        break;
    case UITableViewScrollPositionBottom:
        y = row.origin.y + row.size.height - height;
        break;
    case UITableViewScrollPositionNone:
        // With no position, the table scrolls only as far as needed to show the whole row, and not
        // at all if the row is already inside.
        if (row.origin.y < y)
            y = row.origin.y;
        else if (row.origin.y + row.size.height > y + height)
            y = row.origin.y + row.size.height - height;
        break;
    }
    // Example: content 500 high in a 400 frame clamps any target to 0..100, so a late row cannot
    // reach the top.
    CGFloat maxOffset = std::max(0.0, contentSize().height - height);
    setContentOffset(CGPointMake(contentOffset().x, std::clamp(y, 0.0, maxOffset)));
}

void UITableView::selectRowAtIndexPath(
    const NSIndexPath& path, bool, UITableViewScrollPosition position)
{
    CALYXO_ASSERT_MAIN_THREAD();
    CheckPath(path, "selectRowAtIndexPath:animated:scrollPosition:");
    // Unhighlights the old selection's cell if it is visible; off-screen cells take their state
    // from PlaceCell when they are shown.
    if (selected && *selected != path) {
        if (auto it = visible.find(*selected); it != visible.end())
            it->second->setSelected(false);
    }
    selected = path;
    // Scrolling may place new cells, so the lookup below runs afterwards and finds the current
    // one.
    if (position != UITableViewScrollPositionNone)
        scrollToRowAtIndexPath(path, position, false);
    if (auto it = visible.find(path); it != visible.end())
        it->second->setSelected(true);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& path, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    CheckPath(path, "deselectRowAtIndexPath:animated:");
    // A path that is not the selection is ignored.
    if (selected != path)
        return;
    selected.reset();
    if (auto it = visible.find(path); it != visible.end())
        it->second->setSelected(false);
}

void UITableView::setEditing(bool value, bool)
{
    CALYXO_ASSERT_MAIN_THREAD();
    if (value == editing)
        return;
    editing = value;
    // Off-screen cells get the editing state from PlaceCell when they are shown.
    for (auto& [path, cell] : visible)
        cell->setEditing(editing);
    DisplayChanged();
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& path) const
{
    CheckPath(path, "rectForRowAtIndexPath:");
    const Section& s = sections[path.section];
    return CGRectMake(0, RowTop(s, path.row), frame().size.width, RowHeight(s, path.row));
}

CGRect UITableView::rectForHeaderInSection(int section) const
{
    CheckSection(section, "rectForHeaderInSection:");
    const Section& s = sections[section];
    return CGRectMake(0, s.top, frame().size.width, s.header);
}

CGRect UITableView::rectForFooterInSection(int section) const
{
    CheckSection(section, "rectForFooterInSection:");
    const Section& s = sections[section];
    // The footer starts at the bottom of the last row.
    return CGRectMake(0, RowTop(s, s.rows), frame().size.width, s.footer);
}

std::optional<std::string> UITableView::headerTitleForSection(int section) const
{
    CheckSection(section, "headerTitleForSection");
    return sections[section].headerTitle;
}

std::optional<std::string> UITableView::footerTitleForSection(int section) const
{
    CheckSection(section, "footerTitleForSection");
    return sections[section].footerTitle;
}

Ref<UIView> UITableView::headerViewForSection(int section) const
{
    CheckSection(section, "headerViewForSection");
    return Ref<UIView>(sections[section].headerView);
}

Ref<UIView> UITableView::footerViewForSection(int section) const
{
    CheckSection(section, "footerViewForSection");
    return Ref<UIView>(sections[section].footerView);
}

void UITableView::TapRow(const NSIndexPath& path)
{
    CALYXO_ASSERT_MAIN_THREAD();
    CheckPath(path, "a tap on a row");
    // Taps do not select in editing mode.
    if (editing)
        return;
    auto self = Self();
    // The delegate is kept for the whole tap: a callback may replace it on the table.
    Ref<UITableViewDelegate> delegate = tableDelegate;
    std::optional<NSIndexPath> target = path;
    // willSelect may redirect the tap to another row or return nothing to cancel it; if the call
    // does not complete, the tap ends.
    if (Asks(delegate, "tableView:willSelectRowAtIndexPath:")) {
        bool answered = uidetail::Dispatch(
            "table delegate", [&] { target = delegate->willSelectRowAtIndexPath(self, path); });
        if (!answered)
            return;
    }
    if (!target)
        return;
    // A redirected path must lie inside the table, and the failure names willSelect.
    CheckPath(*target, "tableView:willSelectRowAtIndexPath:");
    if (selected && *selected != *target) {
        NSIndexPath previous = *selected;
        deselectRowAtIndexPath(previous, false);
        if (Asks(delegate, "tableView:didDeselectRowAtIndexPath:"))
            uidetail::Dispatch(
                "table delegate", [&] { delegate->didDeselectRowAtIndexPath(self, previous); });
    }
    selectRowAtIndexPath(*target, false, UITableViewScrollPositionNone);
    if (Asks(delegate, "tableView:didSelectRowAtIndexPath:"))
        uidetail::Dispatch(
            "table delegate", [&] { delegate->didSelectRowAtIndexPath(self, *target); });
}

void UITableView::TapAccessoryButton(const NSIndexPath& path)
{
    CALYXO_ASSERT_MAIN_THREAD();
    // Checks the path and gives nothing for a row off screen.
    Ref<UITableViewCell> cell = cellForRowAtIndexPath(path);
    if (!cell || cell->accessoryType() != UITableViewCellAccessoryDetailDisclosureButton)
        return;
    Ref<UITableViewDelegate> delegate = tableDelegate;
    if (!Asks(delegate, "tableView:accessoryButtonTappedForRowWithIndexPath:"))
        return;
    auto self = Self();
    uidetail::Dispatch(
        "table delegate", [&] { delegate->accessoryButtonTappedForRowWithIndexPath(self, path); });
}

void UITableView::DeleteRow(const NSIndexPath& path)
{
    CALYXO_ASSERT_MAIN_THREAD();
    CheckPath(path, "a delete in editing mode");
    // The table changes none of its own counts here; they move only if the data source's commit
    // handler calls an update method such as deleteRowsAtIndexPaths or reloadData.
    if (!editing || !source)
        return;
    auto self = Self();
    Ref<UITableViewDataSource> dataSource = source;
    // Rows count as editable unless the data source says otherwise.
    bool canEdit = true;
    if (Asks(dataSource, "tableView:canEditRowAtIndexPath:"))
        uidetail::Dispatch(
            "table data source", [&] { canEdit = dataSource->canEditRowAtIndexPath(self, path); });
    if (!canEdit)
        return;
    uidetail::Dispatch("table data source",
        [&] { dataSource->commitEditingStyle(self, UITableViewCellEditingStyleDelete, path); });
}

void UITableView::MoveRow(const NSIndexPath& from, const NSIndexPath& to)
{
    CALYXO_ASSERT_MAIN_THREAD();
    CheckPath(from, "a move in editing mode");
    CheckSection(to.section, "a move in editing mode");
    // Within one section the moving row frees a slot. Example: a section of 5 rows accepts to.row
    // 0..4 inside it and 0..5 from another section.
    int limit = sections[to.section].rows - (to.section == from.section ? 1 : 0);
    if (to.row < 0 || to.row > limit)
        throw Failure(FailureKind::ArgumentOutOfRange,
            "a move in editing mode: " + PathText(to) + " is past the section's end");
    if (!editing || !source)
        return;
    auto self = Self();
    Ref<UITableViewDataSource> dataSource = source;
    // Rows count as fixed unless the data source says they can move.
    bool canMove = false;
    if (Asks(dataSource, "tableView:canMoveRowAtIndexPath:"))
        uidetail::Dispatch(
            "table data source", [&] { canMove = dataSource->canMoveRowAtIndexPath(self, from); });
    if (!canMove || from == to)
        return;
    // The table shows the row at its new place before the data source hears of it.
    std::shared_ptr<UITableViewCell> movedCell;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> moved;
    // Every other visible cell first closes the gap at from, then opens one at to. Example: moving
    // row 1 to row 3 in one section sends row 2 to 1, row 3 to 2, and row 4 to 3 and back to 4.
    for (auto& [p, cell] : visible) {
        if (p == from) {
            movedCell = cell;
            continue;
        }
        NSIndexPath q = p;
        if (q.section == from.section && q.row > from.row)
            --q.row;
        if (q.section == to.section && q.row >= to.row)
            ++q.row;
        moved[q] = cell;
    }
    if (movedCell)
        moved[to] = movedCell;
    visible = std::move(moved);
    // Any move clears the selection.
    selected.reset();
    // Counts change before the data source is told, so CountsAgree compares them against the moved
    // state.
    --sections[from.section].rows;
    ++sections[to.section].rows;
    uidetail::Dispatch(
        "table data source", [&] { dataSource->moveRowAtIndexPath(self, from, to); });
    if (!CountsAgree()) {
        reloadData();
        return;
    }
    // Offsets are rebuilt for both sections, because a moved row carries its height to a new
    // place.
    AskRowHeights(from.section);
    if (to.section != from.section)
        AskRowHeights(to.section);
    Layout();
    LayoutVisibleCells();
}

} // namespace platform
