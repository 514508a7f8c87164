/*
 * Checks that table cells of three styles lay out their image, title and detail for what the data
 * source gives them, including cells handed back by reuse. ChangingRows decides, per row and per
 * generation, whether a row has an image and how long its detail is. ExpectLaidOut reads those
 * same decisions back and checks every visible cell through ExpectCellLaidOut. The test fills the
 * table, scrolls, bumps the generation and reloads, checking after each step, then edits one cell
 * on screen directly.
 */
#include "platform/graphics/UIGraphics.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

// Rows whose image and detail text depend on the row and on a generation the test bumps, so
// that reused cells change what they show.
class ChangingRows : public UITableViewDataSource {
    CALYXO_OBJECT
public:
    // Style of the cells this source creates; a dequeued cell keeps the style it was made with,
    // and all cells share the identifier "Cell".
    UITableViewCellStyle style = UITableViewCellStyleDefault;
    // Added to the row in HasImage and Detail, so bumping it moves which rows have an image or a
    // detail while the row count stays at 100.
    int generation = 0;
    UIImageRef icon;

    // Even sums have an image: row 51 has none at generation 0 (sum 51) and has one at generation
    // 1 (sum 52).
    bool HasImage(int row) const { return (row + generation) % 2 == 0; }
    std::optional<std::string> Detail(int row) const
    {
        // Every third sum has no detail. Otherwise the length is 1 plus six times the sum modulo
        // 4, giving 1, 7, 13 or 19 characters: row 2 at generation 0 gives 1 + 2 * 6 = 13.
        if ((row + generation) % 3 == 0)
            return std::nullopt;
        return std::string(static_cast<std::size_t>(1 + (row + generation) % 4 * 6), 'w');
    }

    int numberOfRowsInSection(const Ref<UITableView>&, int) override { return 100; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>& table, const NSIndexPath& path) override
    {
        // A reused cell arrives still holding the image and texts of the row it showed before,
        // which is the case under test.
        auto cell = table->dequeueReusableCellWithIdentifier("Cell");
        if (!cell)
            cell = std::make_shared<UITableViewCell>(style, std::string("Cell"));
        // An empty image is set rather than skipped, so a reused cell drops the previous row's
        // icon.
        cell->imageView()->setImage(HasImage(path.row) ? icon : UIImageRef());
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        // A cell without a detail label returns none here, so the detail is set only where the
        // label exists.
        if (cell->detailTextLabel())
            cell->detailTextLabel()->setText(Detail(path.row));
        return cell;
    }
};

// Registers the class with the runtime and binds both data source selectors to the overrides
// above.
const ClassInfo& ChangingRows::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<ChangingRows, UITableViewDataSource>("TestChangingRows")
              .Selector("tableView:numberOfRowsInSection:", &ChangingRows::numberOfRowsInSection)
              .Selector("tableView:cellForRowAtIndexPath:", &ChangingRows::cellForRowAtIndexPath)
              .Register();
    return info;
}

// Returns the image of a fresh graphics context of the given size; only its size is used.
UIImageRef Icon(CGSize size)
{
    UIGraphicsBeginImageContext(size);
    UIImageRef image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

double MaxX(CGRect r) { return r.origin.x + r.size.width; }
double MaxY(CGRect r) { return r.origin.y + r.size.height; }
double MidY(CGRect r) { return r.origin.y + r.size.height / 2; }

// The cell shows its parts laid out for what it holds: the text beside the image when there is
// one and at the left edge when not; a detail line only where there is a detail.
void ExpectCellLaidOut(const UITableViewCell& cell, bool hasImage, bool hasDetail, CGSize icon)
{
    CGRect content = cell.contentView()->bounds();
    CGRect image = cell.imageView()->frame();
    CGRect text = cell.textLabel()->frame();
    // In every style the title must have a size and must end inside the content view.
    EXPECT_GT(text.size.width, 0);
    EXPECT_GT(text.size.height, 0);
    EXPECT_LE(MaxX(text), content.size.width);
    if (hasImage) {
        EXPECT_EQ(image.size, icon);
        // With an image, the image keeps the icon's size and the title starts at or after its
        // right edge.
        EXPECT_GE(text.origin.x, MaxX(image));
    } else {
        EXPECT_EQ(image.size.width, 0);
        // Without an image, the image view collapses to zero width and the title starts left of
        // where an icon's width would push it.
        EXPECT_LT(text.origin.x, icon.width);
    }
    if (!cell.detailTextLabel())
        return;
    CGRect detail = cell.detailTextLabel()->frame();
    if (cell.style() == UITableViewCellStyleSubtitle) {
        if (hasDetail) {
            // Subtitle: the detail sits under the title, allowing 0.01 for rounding, and shares
            // its left edge.
            EXPECT_GE(detail.origin.y, MaxY(text) - 0.01);
            EXPECT_EQ(detail.origin.x, text.origin.x);
        } else {
            EXPECT_EQ(MidY(text), content.size.height / 2) << "the title alone is centred";
        }
        return;
    }
    // The other styles that have a detail label put it to the right of the title and inside the
    // content view, even when the detail is empty.
    EXPECT_LE(MaxX(text), detail.origin.x) << "title and detail side by side";
    EXPECT_LE(MaxX(detail), content.size.width);
    if (hasDetail) {
        CGSize fit = cell.detailTextLabel()->sizeThatFits(content.size);
        // A detail may be cut short, but never below the smaller of its fitting width and half the
        // content width.
        EXPECT_GE(detail.size.width, std::min(fit.width, content.size.width / 2));
    }
}

void ExpectLaidOut(UITableView& table, const ChangingRows& rows, const char* when)
{
    for (const auto& cell : table.visibleCells()) {
        // Each visible cell must map back to an index path, and its row picks the expected image
        // and detail from the same source.
        int row = table.indexPathForCell(*cell)->row;
        SCOPED_TRACE(testing::Message() << when << ", row " << row);
        ExpectCellLaidOut(
            *cell, rows.HasImage(row), rows.Detail(row).has_value(), rows.icon->size());
    }
}

class CellLayout : public testing::TestWithParam<UITableViewCellStyle> { };

// Reuse hands cells back with the old row's image and texts; the new ones must not be shown at
// the old positions, neither after scrolling nor after a reload.
TEST_P(CellLayout, ReusedCellsAreLaidOutForTheirNewImageAndTexts)
{
    UITestDriver driver;
    auto rows = std::make_shared<ChangingRows>();
    rows->style = GetParam();
    rows->icon = Icon(CGSizeMake(30, 30));
    driver.Run([&] {
        auto table
            = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStylePlain);
        table->setDataSource(rows);
        table->reloadData();
        ExpectLaidOut(*table, *rows, "new cells");
        // Jumping to row 51 without animation makes the table reuse cells that were made for the
        // first screen of rows.
        table->scrollToRowAtIndexPath(
            NSIndexPath::indexPathForRow(51, 0), UITableViewScrollPositionTop, false);
        ExpectLaidOut(*table, *rows, "scrolled");
        ++rows->generation;
        // After the bump, each row's image and detail differ from what its reused cell last
        // showed.
        table->reloadData();
        ExpectLaidOut(*table, *rows, "reloaded");

        // Changes to a cell on screen, outside any reload.
        for (const auto& cell : table->visibleCells()) {
            int row = table->indexPathForCell(*cell)->row;
            // Only a cell without an image is changed: first it gains the icon and loses its
            // detail, then it loses the icon and gains a long detail, each checked with no reload.
            if (rows->HasImage(row))
                continue;
            SCOPED_TRACE(testing::Message() << "changed on screen, row " << row);
            cell->imageView()->setImage(rows->icon);
            if (cell->detailTextLabel())
                cell->detailTextLabel()->setText(std::nullopt);
            ExpectCellLaidOut(*cell, true, false, rows->icon->size());
            cell->imageView()->setImage(nullptr);
            if (cell->detailTextLabel())
                cell->detailTextLabel()->setText("a detail that is rather longer than the others");
            ExpectCellLaidOut(*cell, false, true, rows->icon->size());
            break;
        }
    });
}

// Names each instance after its style; any style not in the switch falls back to "Default".
INSTANTIATE_TEST_SUITE_P(Styles, CellLayout,
    testing::Values(
        UITableViewCellStyleDefault, UITableViewCellStyleValue1, UITableViewCellStyleSubtitle),
    [](const testing::TestParamInfo<UITableViewCellStyle>& info) {
        switch (info.param) {
        case UITableViewCellStyleValue1:
            return std::string("Value1");
        case UITableViewCellStyleSubtitle:
            return std::string("Subtitle");
        default:
            return std::string("Default");
        }
    });

} // namespace
