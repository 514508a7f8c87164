/*
 * Renders small view trees and checks the pixels. Each test adds views on the driver's thread to a
 * white key window made in SetUp. It then renders the screen to a cairo surface with RenderScreen
 * at scale 1 or 2. PixelAt and CountPixels take point coordinates and the scale, so the expected
 * regions are written in points. Alerts are checked against render::LayOutAlert, whose rectangles
 * are offset by the alert's frame origin.
 */
#include "RenderTestSupport.h"
#include "TestTableSource.h"

#include "platform/foundation/Failure.h"
#include "platform/render/ControlDrawing.h"
#include "platform/render/ScreenLayout.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <unistd.h>

using namespace platform;
using namespace render_test;

namespace {

const UIColor Red { 1, 0, 0, 1 };

// Alpha above 200 and each channel within 40 of the accent colour.
bool IsAccent(const Rgba& p)
{
    UIColor a = UIColor::accentColor();
    return p.a > 200 && Near(p.r, int(a.red * 255), 40) && Near(p.g, int(a.green * 255), 40)
        && Near(p.b, int(a.blue * 255), 40);
}

// A white key window; each test adds the views it draws.
class Drawing : public ::testing::Test {
protected:
    // The fixture is built anew per test, so each test gets a fresh driver and window. The window
    // is made on the driver's thread.
    void SetUp() override
    {
        driver.Run([&] {
            window = std::make_shared<UIWindow>();
            window->setBackgroundColor(UIColor::whiteColor());
            window->makeKeyAndVisible();
        });
    }

    render::Surface Screen(double scale = 1)
    {
        // Renders on the driver's thread and returns the surface to the test thread.
        return driver.Run([&] { return render::RenderScreen(scale); });
    }

    // Touches the window, so callers run it inside driver.Run.
    std::shared_ptr<UIView> AddView(CGRect frame, UIColor color)
    {
        auto view = std::make_shared<UIView>(frame);
        view->setBackgroundColor(color);
        window->addSubview(view);
        return view;
    }

    UITestDriver driver;
    std::shared_ptr<UIWindow> window;
};

TEST_F(Drawing, HiddenViewLeavesNoPixels)
{
    auto red = driver.Run([&] { return AddView(CGRectMake(50, 100, 100, 100), Red); });
    auto shown = Screen();
    // A green channel of 0 proves red covers the point, since white has green 255.
    EXPECT_EQ(PixelAt(shown.get(), 100, 150).g, 0) << "the red view is drawn";
    driver.Run([&] { red->setHidden(true); });
    EXPECT_TRUE(IsWhite(PixelAt(Screen().get(), 100, 150)));
}

// Half-alpha red over white gives green 255 × 0.5 ≈ 128. A half-alpha child in a half-alpha parent
// has an effective alpha of 0.25, giving green 255 × 0.75 ≈ 191. The parent is clear, so only the
// child adds colour.
TEST_F(Drawing, AlphaHalvesAColourAndMultipliesDownTheTree)
{
    driver.Run([&] {
        AddView(CGRectMake(0, 100, 100, 100), Red)->setAlpha(0.5);
        auto parent = AddView(CGRectMake(150, 100, 100, 100), UIColor::clearColor());
        parent->setAlpha(0.5);
        auto child = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
        child->setBackgroundColor(Red);
        child->setAlpha(0.5);
        parent->addSubview(child);
    });
    auto screen = Screen();
    Rgba half = PixelAt(screen.get(), 50, 150);
    EXPECT_EQ(half.r, 255);
    EXPECT_TRUE(Near(half.g, 128)) << half.g;
    Rgba quarter = PixelAt(screen.get(), 200, 150);
    EXPECT_TRUE(Near(quarter.g, 191)) << quarter.g;
}

TEST_F(Drawing, MirroredImageShowsTheSourceUpsideDown)
{
    // The source is red in its top half and blue in its bottom half.
    auto image = MakeImage(40, 40, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 40, 20);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 0, 20, 40, 20);
        cairo_fill(cr);
    });
    ASSERT_TRUE(image);
    auto view = driver.Run([&] {
        auto v = std::make_shared<UIImageView>(CGRectMake(100, 100, 40, 40));
        v->setImage(image);
        window->addSubview(v);
        return v;
    });
    auto plain = Screen();
    EXPECT_GT(PixelAt(plain.get(), 120, 100).r, 200)
        << "unmirrored, the top row is the source's top";
    // Scale(1, −1) flips the view about its centre. The top row at y 100 should then be blue, and
    // the bottom row at y 139 red.
    driver.Run([&] { view->setTransform(CGAffineTransformMakeScale(1, -1)); });
    auto mirrored = Screen();
    Rgba top = PixelAt(mirrored.get(), 120, 100);
    Rgba bottom = PixelAt(mirrored.get(), 120, 139);
    EXPECT_GT(top.b, 200);
    EXPECT_LT(top.r, 50);
    EXPECT_GT(bottom.r, 200);
    EXPECT_LT(bottom.b, 50);
}

// The text must leave dark pixels inside the 100 by 24 frame. There must be none in the band to
// its right, from x 110 to 320, even with word wrap.
TEST_F(Drawing, LongLabelIsClippedToItsFrame)
{
    driver.Run([&] {
        auto label = std::make_shared<UILabel>(CGRectMake(10, 100, 100, 24));
        label->setText("Wide words that run far past the label's own frame");
        label->setLineBreakMode(UILineBreakModeWordWrap);
        window->addSubview(label);
    });
    auto screen = Screen(2);
    EXPECT_GT(CountPixels(screen.get(), CGRectMake(10, 100, 100, 24), 2, IsDark), 50);
    EXPECT_EQ(CountPixels(screen.get(), CGRectMake(110, 90, 210, 44), 2, IsDark), 0);
}

// One untitled section holds the rows "Chosen", with a checkmark, and "Other".
TEST_F(Drawing, CheckmarkIsDrawnAtTheRightEdgeOfItsRowOnly)
{
    auto source = std::make_shared<TestTableSource>();
    source->sections = { { std::nullopt,
        { { "Chosen", UITableViewCellStyleDefault, std::nullopt,
              UITableViewCellAccessoryCheckmark },
            { "Other" } } } };
    driver.Run([&] { ShowTable(*window, CGRectMake(0, 20, 320, 440), source); });
    auto screen = Screen(2);
    // Rows are 44 points from the table's top at 20.
    EXPECT_GT(CountPixels(screen.get(), CGRectMake(290, 20, 30, 44), 2, IsAccent), 20);
    EXPECT_EQ(CountPixels(screen.get(), CGRectMake(0, 20, 290, 44), 2, IsAccent), 0);
    EXPECT_EQ(CountPixels(screen.get(), CGRectMake(0, 64, 320, 44), 2, IsAccent), 0);
}

TEST_F(Drawing, CellStylesPlaceTheirTextsAndImages)
{
    auto icon = MakeImage(30, 30, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
    });
    auto source = std::make_shared<TestTableSource>();
    // Rows are 44 points tall from y 0. Row 0 has an icon, row 1 a right-hand detail, row 2 a
    // subtitle, and row 3 a detail disclosure button.
    source->sections = { { std::nullopt,
        { { "Plain", UITableViewCellStyleDefault, std::nullopt, UITableViewCellAccessoryNone,
              icon },
            { "Left", UITableViewCellStyleValue1, std::string("Right") },
            { "Title", UITableViewCellStyleSubtitle, std::string("Below"),
                UITableViewCellAccessoryDisclosureIndicator },
            { "Info", UITableViewCellStyleDefault, std::nullopt,
                UITableViewCellAccessoryDetailDisclosureButton } } } };
    driver.Run([&] { ShowTable(*window, CGRectMake(0, 0, 320, 480), source); });
    auto screen = Screen(2);
    auto red = [](const Rgba& p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    EXPECT_GT(CountPixels(screen.get(), CGRectMake(0, 0, 60, 44), 2, red), 100)
        << "the image sits at the left";
    EXPECT_GT(CountPixels(screen.get(), CGRectMake(240, 44, 80, 44), 2, IsDark), 20)
        << "the detail is at the right";
    // y 114 is the third row's top at 88 plus 26, where the subtitle sits under the title.
    EXPECT_GT(CountPixels(screen.get(), CGRectMake(0, 88 + 26, 200, 18), 2, IsDark), 20)
        << "the subtitle is below";
    EXPECT_GT(CountPixels(screen.get(), CGRectMake(290, 132, 30, 44), 2, IsAccent), 50)
        << "the detail button";
}

// Two titled sections in grouped style. Section 1's header and first row positions come from the
// table itself.
TEST_F(Drawing, GroupedTableShowsSectionTitlesOnItsOwnBackground)
{
    auto source = std::make_shared<TestTableSource>();
    source->sections = { { std::string("FIRST"), TestTableSource::Numbered(2) },
        { std::string("SECOND"), TestTableSource::Numbered(1) } };
    auto table = driver.Run([&] {
        return ShowTable(*window, CGRectMake(0, 0, 320, 480), source, UITableViewStyleGrouped);
    });
    CGRect header = driver.Run([&] { return table->rectForHeaderInSection(1); });
    CGRect row = driver.Run([&] { return table->rectForRowAtIndexPath(NSIndexPath { 1, 0 }); });
    auto screen = Screen(2);
    // Accepts dark text (red below 90) or a light grey (red 201 to 244), but not pure white.
    auto grey = [](const Rgba& p) { return p.r < 90 || (p.r > 200 && p.r < 245); };
    EXPECT_GT(CountPixels(screen.get(), header, 2, grey), 100)
        << "title text on the grouped background";
    // The header's background is not white, while the row's middle is the white cell.
    EXPECT_FALSE(IsWhite(PixelAt(screen.get(), 300, header.origin.y + 2, 2)));
    EXPECT_TRUE(IsWhite(PixelAt(screen.get(), 300, row.origin.y + row.size.height / 2, 2)));
}

TEST_F(Drawing, ShownAlertDimsTheScreenAndStacksItsButtons)
{
    driver.Run([&] {
        // One cancel and two other titles give three buttons.
        auto alert = std::make_shared<UIAlertView>(std::string("Title"), std::string("A message"),
            nullptr, std::string("Cancel"), std::vector<std::string> { "One", "Two" });
        alert->show();
    });
    auto alert = driver.Run([] { return UIAlertView::VisibleAlert(); });
    auto layout = driver.Run([&] { return render::LayOutAlert(*alert); });
    CGRect frame = driver.Run([&] { return alert->frame(); });
    ASSERT_EQ(layout.buttons.size(), 3u);
    // Stacked: the first button ends above the second's top, and the last fits inside the alert.
    EXPECT_LT(
        layout.buttons[0].origin.y + layout.buttons[0].size.height, layout.buttons[1].origin.y);
    EXPECT_LE(layout.buttons[2].origin.y + layout.buttons[2].size.height, frame.size.height);
    auto screen = Screen();
    Rgba behind = PixelAt(screen.get(), 5, 470);
    // Measured at scale 1 near the bottom-left corner, away from the alert: the white background
    // is dimmed to about 140.
    EXPECT_TRUE(Near(behind.r, 140, 12)) << "white dimmed behind the alert: " << behind.r;
    EXPECT_TRUE(
        IsWhite(PixelAt(screen.get(), frame.origin.x + 6, frame.origin.y + frame.size.height / 2)));
    CGRect other = layout.buttons[1];
    // Button rectangles are relative to the alert, so the frame origin is added. The test expects
    // an accent pixel 4 points inside the second button.
    EXPECT_TRUE(IsAccent(PixelAt(
        screen.get(), frame.origin.x + other.origin.x + 4, frame.origin.y + other.origin.y + 4)));
    EXPECT_GT(CountPixels(screen.get(),
                  CGRectMake(frame.origin.x + layout.title.origin.x,
                      frame.origin.y + layout.title.origin.y, layout.title.size.width,
                      layout.title.size.height),
                  1, IsDark),
        10);
}

// Adds a green stretchable backdrop reaching 15 points past each edge, sent behind the alert's
// texts. With an empty contentsRect on the alert's layer, the test expects the green backdrop at
// the alert's edge.
TEST_F(Drawing, AlertWithoutItsOwnBackgroundShowsTheBackdropBehindItsTexts)
{
    auto green = MakeImage(80, 80, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0, 0.8, 0);
        cairo_paint(cr);
    });
    driver.Run([&] {
        auto alert = std::make_shared<UIAlertView>(std::string("Restyled"), std::nullopt, nullptr,
            std::string("OK"), std::vector<std::string> {});
        alert->show();
        CGSize size = alert->frame().size;
        auto backdrop
            = std::make_shared<UIImageView>(green->stretchableImageWithLeftCapWidth(30, 30));
        backdrop->setFrame(CGRectMake(-15, -15, size.width + 30, size.height + 30));
        backdrop->setAlpha(0.94);
        alert->addSubview(backdrop);
        alert->sendSubviewToBack(backdrop);
        alert->layer().contentsRect = CGRectMake(0, 0, 0, 0);
    });
    auto alert = driver.Run([] { return UIAlertView::VisibleAlert(); });
    CGRect frame = driver.Run([&] { return alert->frame(); });
    auto layout = driver.Run([&] { return render::LayOutAlert(*alert); });
    auto screen = Screen();
    auto isGreen = [](const Rgba& p) { return p.g > 150 && p.r < 40 && p.b < 40; };
    EXPECT_TRUE(
        isGreen(PixelAt(screen.get(), frame.origin.x + 4, frame.origin.y + frame.size.height / 2)));
    EXPECT_TRUE(
        isGreen(PixelAt(screen.get(), frame.origin.x - 10, frame.origin.y + frame.size.height / 2)))
        << "the backdrop reaches past the alert's edges";
    EXPECT_GT(CountPixels(screen.get(),
                  CGRectMake(frame.origin.x + layout.title.origin.x,
                      frame.origin.y + layout.title.origin.y, layout.title.size.width,
                      layout.title.size.height),
                  1, IsDark),
        10)
        << "the title is drawn over the backdrop";
}

// At scale 2 the 320 by 480 point screen is 640 by 960 pixels. Point (160, 125) lies inside the
// red band from y 100 to 150.
TEST_F(Drawing, SnapshotWritesTheScreenAsAPng)
{
    driver.Run([&] { AddView(CGRectMake(0, 100, 320, 50), Red); });
    auto path = std::filesystem::temp_directory_path()
        / ("calyxo-snapshot-" + std::to_string(getpid()) + ".png");
    driver.Run([&] { render::WriteScreenSnapshot(path, 2); });
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 640);
    EXPECT_EQ(cairo_image_surface_get_height(png), 960);
    Rgba p = PixelAt(png, 160, 125, 2);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    cairo_surface_destroy(png);
    std::filesystem::remove(path);

    // An unwritable path makes WriteScreenSnapshot throw Failure, which reaches the test through
    // driver.Run.
    EXPECT_THROW(
        driver.Run([&] { render::WriteScreenSnapshot("/nonexistent-folder/x.png", 2); }), Failure);
}

} // namespace
