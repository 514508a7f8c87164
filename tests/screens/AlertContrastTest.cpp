// Alerts and row menus as the program restyles them, drawn over a full table: the panel hides
// what lies behind it, and every text on it reads (WCAG 2 AA contrast), measured from pixels.

#include "fixtures/Pictures.h"
#include "platform/render/ControlDrawing.h"
#include "platform/render/ScreenLayout.h"
#include "platform/render/Snapshot.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestDriver.h"
#include "screens/Alerts.h"
#include "screens/DummyUIAlertViewDelegate.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Device pixels per point: every point coordinate is multiplied by this before touching the
// surface, so a 320-point-wide screen becomes 640 pixels wide.
constexpr double Scale = 2;

// Rows that fill the screen, all light or all dark.
class FullTable : public UITableViewSource {
    CALYXO_OBJECT
public:
    // Over rewrites these two before reloadData, so each cell built afterwards takes the current
    // light or dark pair.
    UIColor fill = UIColor::whiteColor();
    UIColor ink = UIColor::blackColor();

    // The same fixed row count is returned whatever the section.
    int numberOfRowsInSection(const Ref<UITableView>&, int) override { return 20; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>&, const NSIndexPath& path) override
    {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, std::nullopt);
        cell->setBackgroundColor(fill);
        cell->textLabel()->setText("A song title of row " + std::to_string(path.row));
        cell->textLabel()->setTextColor(ink);
        cell->detailTextLabel()->setText("An artist - an album");
        cell->detailTextLabel()->setTextColor(ink);
        return cell;
    }
};

// The function-local static means Register runs only on the first call; later calls return the
// same ClassInfo.
const ClassInfo& FullTable::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<FullTable, UITableViewSource>("AlertContrastFullTable").Register();
    return info;
}

using fixtures::SurfacePixel;

// The colour of an opaque pixel.
UIColor Colour(std::uint32_t p)
{
    // Bits 16 to 23 give red, 8 to 15 green and 0 to 7 blue, and the top byte is ignored. For
    // example, 0xFF336699 gives 0.2, 0.4 and 0.6.
    return { ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0, 1 };
}

struct Measured {
    UIColor background {};
    double bestContrast = 1; // of the pixel that stands out most
    int legiblePixels = 0; // pixels at 4.5:1 or more against the background
};

// A text's background is the commonest colour of its rectangle; its ink is what stands out.
Measured MeasureText(cairo_surface_t* surface, CGRect screenRect)
{
    // Floor on the near edge and ceil on the far edge take in every pixel the rect partly covers.
    // For example, x 10.25 with width 5 gives x0 20 and x1 ceil(30.5) = 31.
    int x0 = int(std::floor(screenRect.origin.x * Scale)),
        y0 = int(std::floor(screenRect.origin.y * Scale));
    int x1 = int(std::ceil((screenRect.origin.x + screenRect.size.width) * Scale)),
        y1 = int(std::ceil((screenRect.origin.y + screenRect.size.height) * Scale));
    std::map<std::uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ++counts[SurfacePixel(surface, x, y)];
    // The map iterates in ascending pixel value and only a strictly larger count replaces the
    // choice, so on a tie the lowest value wins. An empty rect leaves the background at 0, which
    // is black.
    std::uint32_t common = 0;
    int most = 0;
    for (auto [pixel, n] : counts)
        if (n > most) {
            most = n;
            common = pixel;
        }
    Measured m;
    m.background = Colour(common);
    // This second pass needs the background first. Pixels of the background colour score 1, which
    // is why bestContrast starts at 1.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double c = render::ContrastRatio(Colour(SurfacePixel(surface, x, y)), m.background);
            m.bestContrast = std::max(m.bestContrast, c);
            if (c >= 4.5)
                ++m.legiblePixels;
        }
    return m;
}

// Layout rects are relative to the alert; adding the frame origin moves them to screen points for
// MeasureText.
CGRect Offset(CGRect r, CGPoint by)
{
    return CGRectMake(r.origin.x + by.x, r.origin.y + by.y, r.size.width, r.size.height);
}

// The name labels the instance, the message is the alert body, and others are the buttons after
// the cancel one.
struct PanelCase {
    const char* name;
    std::string message;
    std::vector<std::string> others;
};

// Makes gtest print only the case name for a failing parameter, not the whole struct.
void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

class AlertContrastTest : public testing::TestWithParam<PanelCase> {
protected:
    // All view work runs through the driver; the alert is shown last so it lies over the filled
    // table.
    void SetUp() override
    {
        driver.Run([&] {
            window = std::make_shared<UIWindow>();
            window->makeKeyAndVisible();
            table
                = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
            source = std::make_shared<FullTable>();
            table->setDataSource(source);
            window->addSubview(table);
            auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle), GetParam().message,
                std::make_shared<DummyUIAlertViewDelegate>(), std::string(CancelButtonTitle),
                GetParam().others);
            alert->show();
        });
    }

    // Restyles both the cells and the table itself, then renders the whole screen once the reload
    // has taken effect.
    render::Surface Over(UIColor fill, UIColor ink)
    {
        return driver.Run([&] {
            source->fill = fill;
            source->ink = ink;
            table->setBackgroundColor(fill);
            table->reloadData();
            return render::RenderScreen(Scale);
        });
    }

    UITestDriver driver;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<FullTable> source;
};

TEST_P(AlertContrastTest, ThePanelHidesTheTableAndEveryTextReads)
{
    auto alert = driver.Run([] { return UIAlertView::VisibleAlert(); });
    ASSERT_TRUE(alert);
    CGRect frame = driver.Run([&] { return alert->frame(); });
    auto layout = driver.Run([&] { return render::LayOutAlert(*alert); });
    // One cancel button plus one per other title.
    ASSERT_EQ(layout.buttons.size(), GetParam().others.size() + 1);

    auto light = Over(UIColor::whiteColor(), UIColor::blackColor());
    auto dark = Over(UIColor { 0.08, 0.08, 0.1, 1 }, UIColor::whiteColor());

    // The panel is opaque only if the light and dark renders give identical pixels everywhere
    // inside the alert frame. Here the bounds truncate with int() instead of taking floor and
    // ceil.
    int differing = 0;
    for (int y = int(frame.origin.y * Scale); y < int((frame.origin.y + frame.size.height) * Scale);
         ++y)
        for (int x = int(frame.origin.x * Scale);
             x < int((frame.origin.x + frame.size.width) * Scale); ++x)
            differing += SurfacePixel(light.get(), x, y) != SurfacePixel(dark.get(), x, y);
    EXPECT_EQ(differing, 0) << "pixels of the panel that change with the table behind it";

    std::vector<std::pair<std::string, CGRect>> texts { { "title", layout.title },
        { "message", layout.message } };
    for (std::size_t i = 0; i < layout.buttons.size(); ++i)
        texts.push_back({ "button " + std::to_string(i), layout.buttons[i] });
    // Each text is measured on both renders, because a panel that hid its background could still
    // give low contrast on either one.
    for (auto* surface : { light.get(), dark.get() })
        for (const auto& [name, rect] : texts) {
            Measured m = MeasureText(surface, Offset(rect, frame.origin));
            EXPECT_GE(m.bestContrast, 4.5) << name;
            // The best pixel alone could be a single stray pixel, so the text must also have more
            // than 30 pixels at 4.5:1.
            EXPECT_GT(m.legiblePixels, 30) << name << ": too few pixels of legible ink";
        }
}

// The name generator makes the instances end in Alert and RowMenu instead of an index.
INSTANTIATE_TEST_SUITE_P(Panels, AlertContrastTest,
    testing::Values(PanelCase { "Alert", std::string(NoAnswerMessage), { "Another" } },
        PanelCase { "RowMenu", "A song title that a row showed",
            { std::string(PlayNowTitle), std::string(AddToQueueTitle),
                std::string(RemoveFromCacheTitle) } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
