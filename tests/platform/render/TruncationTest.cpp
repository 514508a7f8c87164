// Texts that don't fit end in an ellipsis inside their room, and their room stops short of what
// lies beside them: measured from the layout the renderer draws with.

#include "platform/render/ControlDrawing.h"
#include "platform/render/ScreenLayout.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace platform;

namespace {

const std::string LongText
    = "Restore the queue at start and keep every entry of it in the order it had before";

struct Room {
    CGRect room;
    render::TextFit fit;
    double labelRight; // the label's right edge in the coordinates of the views beside it
};

Room Measure(const UILabel& label, double shift = 0)
{
    return { render::LabelRoom(label), render::FitLabel(label),
        shift + label.frame().origin.x + render::LabelRoom(label).size.width };
}

struct CellCase {
    const char* name;
    UITableViewCellStyle style;
    bool detail; // the long text is the detail line
    // Adds what the cell holds; gives the left edge (cell coordinates) the text must stop at.
    std::function<double(UITableViewCell&)> hold;
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }

class CellTexts : public testing::TestWithParam<CellCase> { };

TEST_P(CellTexts, StopShortOfWhatTheCellHoldsAndEndInAnEllipsis)
{
    UITestDriver driver;
    driver.Run([&] {
        auto cell = std::make_shared<UITableViewCell>(GetParam().style, std::nullopt);
        cell->textLabel()->setText(GetParam().detail ? "Title" : LongText);
        if (cell->detailTextLabel())
            cell->detailTextLabel()->setText(GetParam().detail ? LongText : "Detail");
        double limit = GetParam().hold(*cell);
        const UILabel& label = GetParam().detail ? *cell->detailTextLabel() : *cell->textLabel();
        Room r = Measure(label, cell->contentView()->frame().origin.x);
        EXPECT_LE(r.labelRight, limit);
        EXPECT_GT(r.room.size.width, 100) << "the text keeps the rest of the row";
        EXPECT_TRUE(r.fit.truncated);
        EXPECT_LE(r.fit.width, r.room.size.width);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, CellTexts,
    testing::Values(
        // A settings switch row: the switch lies in the content view.
        CellCase { "SwitchRow", UITableViewCellStyleDefault, false,
            [](UITableViewCell& cell) {
                auto toggle = std::make_shared<UISwitch>(CGRectMake(198, 8, 94, 27));
                cell.contentView()->addSubview(toggle);
                return 198.0;
            } },
        // A queue row: the star lies on the cell itself, over the right end of both lines.
        CellCase { "QueueRowStar", UITableViewCellStyleSubtitle, true,
            [](UITableViewCell& cell) {
                auto star = std::make_shared<UIImageView>(CGRectMake(290, 12, 20, 20));
                cell.addSubview(star);
                return 290.0;
            } },
        CellCase { "Accessory", UITableViewCellStyleDefault, false,
            [](UITableViewCell& cell) {
                cell.setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
                return cell.contentView()->frame().size.width;
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellTexts, AHiddenHeldViewLeavesTheRoomWhole)
{
    UITestDriver driver;
    driver.Run([&] {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, std::nullopt);
        cell->textLabel()->setText(LongText);
        auto star = std::make_shared<UIImageView>(CGRectMake(290, 12, 20, 20));
        cell->addSubview(star);
        double cut = render::LabelRoom(*cell->textLabel()).size.width;
        star->setHidden(true); // edit mode hides the stars
        EXPECT_GT(render::LabelRoom(*cell->textLabel()).size.width, cut);
        EXPECT_DOUBLE_EQ(render::LabelRoom(*cell->textLabel()).size.width,
            cell->textLabel()->frame().size.width);
    });
}

// The now-playing title: a label as wide as its text in a narrower scroll view that the user
// scrolls by hand.
TEST(ScrolledLabel, EndsInAnEllipsisAtTheScrollViewsEdgeUntilScrolledToItsEnd)
{
    UITestDriver driver;
    driver.Run([&] {
        auto scroll = std::make_shared<UIScrollView>(CGRectMake(10, 10, 260, 24));
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 260, 24));
        label->setText(LongText);
        CGSize natural = label->sizeThatFits(CGSizeMake(1, 1));
        label->setFrame(CGRectMake(0, 0, natural.width, natural.height));
        scroll->addSubview(label);
        scroll->setContentSize(natural);
        ASSERT_GT(natural.width, 400);

        Room r = Measure(*label);
        EXPECT_DOUBLE_EQ(r.room.size.width, 260);
        EXPECT_TRUE(r.fit.truncated);
        EXPECT_LE(r.fit.width, 260);

        scroll->setContentOffset(CGPointMake(100, 0));
        EXPECT_DOUBLE_EQ(render::LabelRoom(*label).size.width, 360) << "scrolling shows more";
        scroll->setContentOffset(CGPointMake(natural.width - 260, 0));
        EXPECT_FALSE(render::FitLabel(*label).truncated) << "the end is in view";
    });
}

// Between a back button and a right button: a title that fits keeps the middle of the bar, one
// that fits only off the middle gets the whole room between the buttons, and a longer one is cut
// in that room, never in a narrower slot.
TEST(NavigationTitle, IsCentredWhenItFitsElseUsesTheRoomBetweenTheButtons)
{
    struct Case {
        const char* name;
        std::string title;
        bool centred;
        bool cut;
    };
    const Case cases[] = {
        { "short", "Alpha", true, false },
        { "fits off centre", "Quartets", false, false },
        { "longer than the room", LongText, false, true },
    };
    UITestDriver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver.Run([&] {
            auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
            bar->pushNavigationItem(std::make_shared<UINavigationItem>(std::string("Artists")));
            auto item = std::make_shared<UINavigationItem>(c.title);
            item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
                std::string("Now Playing"), UIBarButtonItemStyleBordered));
            bar->pushNavigationItem(item);
            render::NavigationBarLayout layout = render::LayOutNavigationBar(*bar);
            ASSERT_TRUE(layout.back);
            ASSERT_TRUE(layout.right);
            double from = layout.back->origin.x + layout.back->size.width + 8;
            double to = layout.right->origin.x - 8;
            double width = render::TextWidth(c.title, render::BarTitleFont());
            if (!c.centred && !c.cut) {
                ASSERT_LE(width, to - from) << "the case fits between the buttons";
                ASSERT_GT(width, 2 * std::min(160 - from, to - 160)) << "but not in the middle";
            }

            CGRect title = layout.title;
            EXPECT_GE(title.origin.x, from);
            EXPECT_LE(title.origin.x + title.size.width, to);
            render::TextFit fit = render::FitText(c.title, title,
                render::TextStyle {
                    render::BarTitleFont(), {}, 1, UILineBreakModeTailTruncation, 1 });
            EXPECT_EQ(fit.truncated, c.cut);
            EXPECT_LE(fit.width, title.size.width);
            if (c.centred) {
                EXPECT_DOUBLE_EQ(title.origin.x + title.size.width / 2, 160);
            } else {
                EXPECT_DOUBLE_EQ(title.origin.x, from);
                EXPECT_DOUBLE_EQ(title.origin.x + title.size.width, to);
            }
        });
    }
}

} // namespace
