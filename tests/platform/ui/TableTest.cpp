/*
 * Exercises UITableView through UITestDriver, with every table call made inside driver.Run. Test
 * sources derived from UITableViewSource export their callbacks through ClassBuilder selectors in
 * StaticClass. The tests check several behaviours: only visible rows get cells, cells are reused
 * by identifier, and the height callback is asked only when exported. Deletes and moves reach the
 * data source, a row count that changed unannounced leads to a reload, and out-of-range index
 * paths fail with ArgumentOutOfRange. The remaining tests cover ownership of the data source, the
 * order of selection events and the sizing of section titles and footers.
 */
#include "platform/graphics/TextMeasure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Rows are texts; the cells are reused by one identifier and carry a tagged subview.
class RowSource : public UITableViewSource {
    CALYXO_OBJECT
public:
    std::vector<std::string> rows;
    // Counts cells built because the reuse queue was empty; comparing it with cellsAsked shows how
    // many requests were served by reuse.
    int cellsMade = 0;
    int cellsAsked = 0;
    // Edit callbacks in the order the table made them, as "commit <style> <row>" or "move <from>
    // <to>".
    std::vector<std::string> calls;

    int numberOfRowsInSection(const Ref<UITableView>&, int) override
    {
        return static_cast<int>(rows.size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>& table, const NSIndexPath& path) override
    {
        ++cellsAsked;
        // The identifier matches the one each new cell is built with below, so cells made here are
        // the ones that come back from the queue.
        auto cell = table->dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            ++cellsMade;
            cell = std::make_shared<UITableViewCell>(
                UITableViewCellStyleDefault, std::string("Row"));
            // Tag 5000 marks a subview added only when a cell is first built, so finding the same
            // subview object later proves a cell was reused with its subviews intact.
            auto mark = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
            mark->setTag(5000);
            cell->addSubview(mark);
        }
        // The text is set on every call, new or dequeued, so a reused cell never keeps the text of
        // its previous row; at() throws if the row is past the end of rows.
        cell->textLabel()->setText(rows.at(path.row));
        return cell;
    }
    bool canMoveRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath&) override
    {
        return true;
    }
    void moveRowAtIndexPath(
        const Ref<UITableView>&, const NSIndexPath& from, const NSIndexPath& to) override
    {
        calls.push_back("move " + std::to_string(from.row) + " " + std::to_string(to.row));
        // The row is copied before erase removes it. Example: rows r0 r2 r3 r4 moved 0 to 3 erase
        // r0 and insert it at index 3 of r2 r3 r4, giving r2 r3 r4 r0.
        std::string row = rows[from.row];
        rows.erase(rows.begin() + from.row);
        rows.insert(rows.begin() + to.row, row);
    }
    void commitEditingStyle(const Ref<UITableView>& table, UITableViewCellEditingStyle style,
        const NSIndexPath& path) override
    {
        calls.push_back("commit " + std::to_string(style) + " " + std::to_string(path.row));
        // The model shrinks before the table is told, so when the table re-reads the count it
        // finds its own count minus one.
        rows.erase(rows.begin() + path.row);
        table->deleteRowsAtIndexPaths({ path }, UITableViewRowAnimationFade);
    }
};

// Only selectors registered here are callable by the table; an override that is not registered is
// never asked, as UnsizedRowSource shows.
const ClassInfo& RowSource::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<RowSource, UITableViewSource>("TestRowSource")
              .Selector("tableView:numberOfRowsInSection:", &RowSource::numberOfRowsInSection)
              .Selector("tableView:cellForRowAtIndexPath:", &RowSource::cellForRowAtIndexPath)
              .Selector("tableView:canMoveRowAtIndexPath:", &RowSource::canMoveRowAtIndexPath)
              .Selector("tableView:moveRowAtIndexPath:toIndexPath:", &RowSource::moveRowAtIndexPath)
              .Selector(
                  "tableView:commitEditingStyle:forRowAtIndexPath:", &RowSource::commitEditingStyle)
              .Register();
    return info;
}

// The same rows, with a height callback exported: the table must ask it.
class SizedRowSource : public RowSource {
    CALYXO_OBJECT
public:
    int heightsAsked = 0;
    CGFloat heightForRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath& path) override
    {
        ++heightsAsked;
        // Row 0 is 100 points tall and every other row has the default height, so row 1 starts at
        // y = 100.
        return path.row == 0 ? 100 : UITableViewDefaultHeight;
    }
};

const ClassInfo& SizedRowSource::StaticClass()
{
    static const ClassInfo& info = ClassBuilder<SizedRowSource, RowSource>("TestSizedRowSource")
                                       .Selector("tableView:heightForRowAtIndexPath:",
                                           &SizedRowSource::heightForRowAtIndexPath)
                                       .Register();
    return info;
}

// A RowSource that counts height questions without exporting the callback.
class UnsizedRowSource : public RowSource {
public:
    int heightsAsked = 0;
    CGFloat heightForRowAtIndexPath(const Ref<UITableView>& t, const NSIndexPath&) override
    {
        ++heightsAsked;
        return t->rowHeight();
    }
};

// Returns "row 0" to "row n-1"; n of zero or less gives an empty list.
std::vector<std::string> Rows(int n)
{
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back("row " + std::to_string(i));
    return rows;
}

struct TableFixture : testing::Test {
    UITestDriver driver;
    Ref<UITableView> table;
    std::shared_ptr<RowSource> source;

    // Replaces any earlier table and source; the same object serves as data source and delegate,
    // and reloadData runs before returning so visible rows exist for the first assertion.
    void Make(std::shared_ptr<RowSource> s, int rows)
    {
        source = std::move(s);
        source->rows = Rows(rows);
        table = driver.Run([&] {
            auto t
                = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStylePlain);
            t->setDataSource(source);
            t->setDelegate(source);
            t->reloadData();
            return Ref<UITableView>(t);
        });
    }
    std::vector<NSIndexPath> Visible()
    {
        return driver.Run([&] { return table->indexPathsForVisibleRows(); });
    }
};

TEST_F(TableFixture, AHundredRowsInFourHundredPointsShowOnlyTheVisibleOnes)
{
    Make(std::make_shared<RowSource>(), 100);
    auto visible = Visible();
    // 400 / 44: rows 0-9, the tenth only partly.
    ASSERT_EQ(visible.size(), 10u);
    EXPECT_EQ(visible.front(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(visible.back(), NSIndexPath::indexPathForRow(9, 0));
    EXPECT_EQ(source->cellsAsked, 10);
    driver.Run([&] {
        EXPECT_EQ(table->numberOfRowsInSection(0), 100);
        EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(9, 0)));
        // Row 10 is within the 100 rows but off screen, so the table holds no cell for it and
        // returns null.
        EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(10, 0)));
        EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(99, 0)));
    });
}

TEST_F(TableFixture, ScrollingToRowFiftyInTheMiddleShowsItAndReusesCellsWithTheirSubviews)
{
    Make(std::make_shared<RowSource>(), 100);
    // A strong reference to the first cell's marked subview lets its identity be compared after
    // scrolling.
    std::shared_ptr<UIView> markOfFirstCell = driver.Run([&] {
        return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))
            ->viewWithTag(5000)
            .Shared();
    });
    driver.Run([&] {
        table->scrollToRowAtIndexPath(
            NSIndexPath::indexPathForRow(50, 0), UITableViewScrollPositionMiddle, true);
    });
    auto visible = Visible();
    EXPECT_TRUE(std::find(visible.begin(), visible.end(), NSIndexPath::indexPathForRow(50, 0))
        != visible.end());
    // Middle puts the row's centre at the view's centre: 50 * 44 = 2200 for the row top, plus 22
    // for half the row, minus 200 for half of 400, gives 2022.
    EXPECT_EQ(driver.Run([&] { return table->contentOffset().y; }), 50 * 44 + 22 - 200);
    // Every cell came back from the queue: no new cells were made for the new rows.
    EXPECT_EQ(source->cellsMade, 11);
    driver.Run([&] {
        bool reused = false;
        for (const auto& cell : table->visibleCells())
            reused = reused || cell->viewWithTag(5000).Shared() == markOfFirstCell;
        EXPECT_TRUE(reused);
        auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(50, 0));
        EXPECT_EQ(cell->textLabel()->text(), "row 50");
        EXPECT_EQ(table->indexPathForCell(*cell), NSIndexPath::indexPathForRow(50, 0));
    });
}

TEST_F(TableFixture, HeightsAreAskedOnlyOfADelegateThatExportsTheCallback)
{
    auto unsized = std::make_shared<UnsizedRowSource>();
    Make(unsized, 20);
    // UnsizedRowSource overrides the height method but does not export it, so the count stays
    // zero.
    EXPECT_EQ(unsized->heightsAsked, 0);

    auto sized = std::make_shared<SizedRowSource>();
    Make(sized, 20);
    // The second Make builds a fresh table; reloading asks for each of the 20 rows once.
    EXPECT_EQ(sized->heightsAsked, 20);
    driver.Run([&] {
        EXPECT_EQ(
            table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 100);
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).origin.y, 100);
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height, 44);
    });
}

TEST_F(TableFixture, EditingModeDeleteAndMoveGoThroughTheDataSource)
{
    Make(std::make_shared<RowSource>(), 5);
    auto row = [](int r) { return NSIndexPath::indexPathForRow(r, 0); };
    // Outside editing mode a delete gesture must not reach the data source, so no call is
    // recorded.
    driver.DeleteRow(table, row(1));
    EXPECT_TRUE(source->calls.empty()) << "not in editing mode";

    driver.Run([&] { table->setEditing(true, true); });
    driver.DeleteRow(table, row(1));
    driver.MoveRow(table, row(0), row(3));
    // "commit 1 1" is the delete style as a number followed by row 1.
    EXPECT_EQ(source->calls, (std::vector<std::string> { "commit 1 1", "move 0 3" }));
    driver.Run([&] {
        // Five rows minus the deleted one.
        EXPECT_EQ(table->numberOfRowsInSection(0), 4);
        std::vector<std::string> shown;
        // All four rows fit in 400 points (4 * 44 = 176), so each has a visible cell.
        for (int r = 0; r < 4; ++r)
            shown.push_back(*table->cellForRowAtIndexPath(row(r))->textLabel()->text());
        EXPECT_EQ(shown, (std::vector<std::string> { "row 2", "row 3", "row 4", "row 0" }));
    });
}

TEST_F(TableFixture, ACountThatChangedUnderTheTableReloadsInsteadOfFailing)
{
    Make(std::make_shared<RowSource>(), 30);
    // The table still believes there are 30 rows.
    source->rows = Rows(3); // changed without telling the table
    driver.Run([&] {
        // Deleting one row would leave 29 by the table's count, but the source reports 3. The
        // table reloads from the source instead of failing, so it ends with 3 rows, all visible.
        table->deleteRowsAtIndexPaths(
            { NSIndexPath::indexPathForRow(0, 0) }, UITableViewRowAnimationFade);
        EXPECT_EQ(table->numberOfRowsInSection(0), 3);
        EXPECT_EQ(table->indexPathsForVisibleRows().size(), 3u);
    });
}

TEST_F(TableFixture, IndexPathsOutsideTheTableAreFailures)
{
    Make(std::make_shared<RowSource>(), 3);
    // With three rows, row 3 is one past the end.
    auto outside = NSIndexPath::indexPathForRow(3, 0);
    // True only when Run throws a Failure of kind ArgumentOutOfRange. No throw, or a Failure of
    // another kind, gives false, while exceptions of other types propagate.
    auto failsOutOfRange = [&](const std::function<void()>& call) {
        try {
            driver.Run(call);
        } catch (const Failure& failure) {
            return failure.Kind() == FailureKind::ArgumentOutOfRange;
        }
        return false;
    };
    EXPECT_TRUE(failsOutOfRange(
        [&] { table->scrollToRowAtIndexPath(outside, UITableViewScrollPositionMiddle, false); }));
    EXPECT_TRUE(failsOutOfRange(
        [&] { table->reloadRowsAtIndexPaths({ outside }, UITableViewRowAnimationNone); }));
    EXPECT_TRUE(
        failsOutOfRange([&] { table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)); }));
    EXPECT_TRUE(failsOutOfRange([&] { table->numberOfRowsInSection(-1); }));
    // The rejected calls leave the table's row count unchanged.
    EXPECT_EQ(driver.Run([&] { return table->numberOfRowsInSection(0); }), 3);
}

TEST(TableOwnership, TheTableKeepsItsDataSourceUntilReplaced)
{
    UITestDriver driver;
    // Observes the first source without keeping it alive.
    std::weak_ptr<RowSource> first;
    auto table = driver.Run([&] {
        auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStylePlain);
        auto s = std::make_shared<RowSource>();
        s->rows = Rows(4);
        first = s;
        t->setDataSource(s); // the creator keeps no reference
        return Ref<UITableView>(t);
    });
    driver.Run([&] { table->reloadData(); });
    // Only the table held the source, so it being alive proves the table keeps a strong reference.
    EXPECT_FALSE(first.expired());
    EXPECT_EQ(driver.Run([&] { return table->numberOfRowsInSection(0); }), 4);

    driver.Run([&] {
        auto replacement = std::make_shared<RowSource>();
        replacement->rows = Rows(2);
        table->setDataSource(replacement);
        table->reloadData();
    });
    // Replacing the data source released the only reference to the first one.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(driver.Run([&] { return table->numberOfRowsInSection(0); }), 2);
}

// Every tap callback exported; row 0 has the detail button.
class TapSource : public RowSource {
    CALYXO_OBJECT
public:
    std::vector<std::string> events;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>& t, const NSIndexPath& p) override
    {
        auto cell = RowSource::cellForRowAtIndexPath(t, p);
        // Only row 0 gets the detail button; the other rows get the plain indicator, which is not
        // a button.
        cell->setAccessoryType(p.row == 0 ? UITableViewCellAccessoryDetailDisclosureButton
                                          : UITableViewCellAccessoryDisclosureIndicator);
        return cell;
    }
    std::optional<NSIndexPath> willSelectRowAtIndexPath(
        const Ref<UITableView>&, const NSIndexPath& p) override
    {
        events.push_back("will " + std::to_string(p.row));
        // Returning the path unchanged lets the selection go ahead for the tapped row.
        return p;
    }
    void didSelectRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath& p) override
    {
        events.push_back("did " + std::to_string(p.row));
    }
    void didDeselectRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath& p) override
    {
        events.push_back("deselect " + std::to_string(p.row));
    }
    void accessoryButtonTappedForRowWithIndexPath(
        const Ref<UITableView>&, const NSIndexPath& p) override
    {
        events.push_back("accessory " + std::to_string(p.row));
    }
};

const ClassInfo& TapSource::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<TapSource, RowSource>("TestTapSource")
              .Selector("tableView:willSelectRowAtIndexPath:", &TapSource::willSelectRowAtIndexPath)
              .Selector("tableView:didSelectRowAtIndexPath:", &TapSource::didSelectRowAtIndexPath)
              .Selector(
                  "tableView:didDeselectRowAtIndexPath:", &TapSource::didDeselectRowAtIndexPath)
              .Selector("tableView:accessoryButtonTappedForRowWithIndexPath:",
                  &TapSource::accessoryButtonTappedForRowWithIndexPath)
              .Register();
    return info;
}

TEST(TableTaps, ATapSelectsThroughTheDelegateAndOnlyTheDetailButtonReportsAccessoryTaps)
{
    UITestDriver driver;
    auto source = std::make_shared<TapSource>();
    source->rows = Rows(60);
    auto table = driver.Run([&] {
        auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStylePlain);
        t->setDataSource(source);
        t->setDelegate(source);
        t->reloadData();
        return Ref<UITableView>(t);
    });
    driver.TapRow(table, NSIndexPath::indexPathForRow(1, 0));
    driver.TapRow(table, NSIndexPath::indexPathForRow(40, 0)); // off screen: scrolled to first
    driver.TapAccessoryButton(table, NSIndexPath::indexPathForRow(40, 0));
    driver.TapAccessoryButton(table, NSIndexPath::indexPathForRow(0, 0));
    // Selecting row 40 while row 1 is selected reports will, then the deselect of the old row,
    // then did; row 40's indicator tap produces no accessory event.
    EXPECT_EQ(source->events,
        (std::vector<std::string> {
            "will 1", "did 1", "will 40", "deselect 1", "did 40", "accessory 0" }));
    // The accessory tap on row 0 does not change the selection, which stays on row 40.
    EXPECT_EQ(driver.Run([&] { return table->indexPathForSelectedRow(); }),
        NSIndexPath::indexPathForRow(40, 0));
}

class Sections : public UITableViewSource {
    CALYXO_OBJECT
public:
    int numberOfSectionsInTableView(const Ref<UITableView>&) override { return 2; }
    // Section 0 has one row and section 1 has two.
    int numberOfRowsInSection(const Ref<UITableView>&, int section) override { return section + 1; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>&, const NSIndexPath&) override
    {
        // A fresh cell on every call; these tests never look at cells.
        return std::make_shared<UITableViewCell>();
    }
    std::optional<std::string> titleForHeaderInSection(
        const Ref<UITableView>&, int section) override
    {
        return "Section " + std::to_string(section);
    }
    std::optional<std::string> titleForFooterInSection(
        const Ref<UITableView>&, int section) override
    {
        // Section 0's footer is whatever firstFooter holds, by default none.
        return section == 1 ? std::optional<std::string>("the end") : firstFooter;
    }
    CGFloat heightForFooterInSection(const Ref<UITableView>&, int) override
    {
        return UITableViewDefaultHeight;
    }
    // Set by the wrapping test to give section 0 a long footer.
    std::optional<std::string> firstFooter;
};

const ClassInfo& Sections::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<Sections, UITableViewSource>("TestSections")
              .Selector("numberOfSectionsInTableView:", &Sections::numberOfSectionsInTableView)
              .Selector("tableView:titleForHeaderInSection:", &Sections::titleForHeaderInSection)
              .Selector("tableView:titleForFooterInSection:", &Sections::titleForFooterInSection)
              .Selector("tableView:heightForFooterInSection:", &Sections::heightForFooterInSection)
              .Register();
    return info;
}

TEST(TableSections, GroupedSectionsTakeTheirTitlesAndFooterHeights)
{
    UITestDriver driver;
    driver.Run([&] {
        auto table
            = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStyleGrouped);
        table->setDataSource(std::make_shared<Sections>());
        table->reloadData();
        EXPECT_EQ(table->numberOfSections(), 2);
        EXPECT_EQ(table->numberOfRowsInSection(1), 2);
        EXPECT_EQ(table->headerTitleForSection(1), "Section 1");
        // firstFooter is left unset here, so section 0 has no footer title.
        EXPECT_EQ(table->footerTitleForSection(0), std::nullopt);
        // Section 1's footer rect is at least the table's section footer height.
        EXPECT_GE(table->rectForFooterInSection(1).size.height, table->sectionFooterHeight());
        // Section 0 has no footer text, yet the grouped style keeps a gap of nonzero height.
        EXPECT_GT(table->rectForFooterInSection(0).size.height, 0) << "grouped sections keep a gap";
    });
}

// A footer that wraps takes the height of its lines, so the header after it starts below them.
TEST(TableSections, AFooterOfSeveralLinesTakesTheirHeight)
{
    UITestDriver driver;
    driver.Run([&] {
        // Both styles must size a wrapped footer the same way.
        for (auto style : { UITableViewStyleGrouped, UITableViewStylePlain }) {
            SCOPED_TRACE(style);
            auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), style);
            auto sections = std::make_shared<Sections>();
            sections->firstFooter = "A zero here empties the caches at once and fetches nothing "
                                    "ahead, so every track streams from the server while it plays";
            table->setDataSource(sections);
            table->reloadData();
            // Measures the footer text as wrapped at the table width less the title inset on both
            // sides, with no limit on height.
            CGFloat lines = sizeWithFont(*sections->firstFooter, UITableView::SectionFooterFont(),
                CGSizeMake(320 - 2 * UITableView::SectionTitleInset, UnboundedTextExtent),
                UILineBreakModeWordWrap)
                                .height;
            // Guards that the text really wraps past two lines, so the checks below exercise
            // wrapping.
            ASSERT_GT(lines, 2 * UITableView::SectionFooterFont()->lineHeight());
            CGRect footer = table->rectForFooterInSection(0);
            EXPECT_GE(footer.size.height, lines);
            // The next header must start at or below the end of the tall footer, not overlap it.
            EXPECT_GE(
                table->rectForHeaderInSection(1).origin.y, footer.origin.y + footer.size.height);
        }
    });
}

} // namespace
