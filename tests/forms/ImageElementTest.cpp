/*
 * Checks ImageElement: its placeholder value, the thumbnail it draws from a picture, which left
 * corners of the thumbnail are rounded for a given row position, and choosing a picture through a
 * shared picker. Pictures come from TwoTonePicture, so pixel reads show whether a thumbnail is
 * whole and upright. All image work runs inside driver.Run. TearDown clears the process-wide
 * picker so that no test sees a picker left by another.
 */
#include "InputFormFixture.h"

#include "forms/ImageElement.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIImageView.h"

#include <cairo.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr std::uint32_t Red = 0xFFFF0000;
constexpr std::uint32_t Blue = 0xFF0000FF;

// Takes the top byte of a pixel, which is 0xFF in Red and Blue; the tests read 0 there as a
// transparent corner.
std::uint32_t Alpha(std::uint32_t pixel) { return pixel >> 24; }

// A picture whose top half is red and bottom half blue, so a flip shows.
UIImageRef TwoTonePicture(int width, int height)
{
    UIGraphicsBeginImageContext(CGSizeMake(width, height));
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextFillRect(ctx, CGRectMake(0, 0, width, height / 2.0));
    CGContextSetRGBFillColor(ctx, 0, 0, 1, 1);
    // The split falls at height / 2.0, so an odd height divides at a half pixel.
    CGContextFillRect(ctx, CGRectMake(0, height / 2.0, width, height / 2.0));
    UIImageRef image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

class ImageElementTest : public InputFormFixture {
protected:
    void TearDown() override
    {
        // The picker is shared by the whole process; each test starts with none.
        driver.Run([] { ImageElement::sharedPicker() = nullptr; });
        InputFormFixture::TearDown();
    }

    CGImageRef ThumbnailOnScreen(int row)
    {
        Ref<UITableViewCell> cell = Cell(row);
        return driver.Run([&] {
            UIImageRef image = cell->imageView()->image();
            // A cell with no image yields an empty CGImageRef, which the caller's check then fails
            // on.
            return image ? image->CGImage() : CGImageRef();
        });
    }
};

TEST_F(ImageElementTest, WithoutAPictureTheValueAndTheThumbnailAreOnePlaceholder)
{
    auto element = driver.Run([] { return std::make_shared<ImageElement>(nullptr); });
    driver.Run([&] {
        // A null picture gives a 48 by 43 placeholder held as both Image and Thumbnail.
        ASSERT_TRUE(element->Image);
        EXPECT_EQ(element->Image.Get(), element->Thumbnail.Get());
        EXPECT_EQ(element->Image->size(), CGSizeMake(48, 43));
        EXPECT_EQ(element->Caption, "");
        EXPECT_EQ(element->SummaryText(), "");
        // Released once, though held twice.
        element->Release();
        EXPECT_FALSE(element->Image);
        EXPECT_FALSE(element->Thumbnail);
    });
}

// A picture of the thumbnail's size is drawn at its size and upright; a larger one is fitted
// whole, not cut to a strip.
TEST_F(ImageElementTest, TheThumbnailShowsTheWholePictureUpright)
{
    // The sizes are the thumbnail's own, ten times it, and a tall narrow one. Each must come out
    // at 48 by 43.
    for (CGSize size : { CGSizeMake(48, 43), CGSizeMake(480, 430), CGSizeMake(100, 300) }) {
        SCOPED_TRACE(size.width);
        driver.Run([&] {
            UIImageRef thumbnail
                = ImageElement::MakeThumbnail(TwoTonePicture(int(size.width), int(size.height)));
            ASSERT_TRUE(thumbnail);
            EXPECT_EQ(thumbnail->size(), CGSizeMake(48, 43));
            CGImageRef bitmap = thumbnail->CGImage();
            // Rows 19 and 23 sit on either side of the 21.5 midline of 43, so a flipped or cut
            // drawing fails. Columns 1 and 46 check that the edges are filled.
            EXPECT_EQ(bitmap->PixelAt(24, 2), Red);
            EXPECT_EQ(bitmap->PixelAt(24, 19), Red);
            EXPECT_EQ(bitmap->PixelAt(24, 23), Blue);
            EXPECT_EQ(bitmap->PixelAt(24, 40), Blue);
            EXPECT_EQ(bitmap->PixelAt(1, 40), Blue);
            EXPECT_EQ(bitmap->PixelAt(46, 2), Red);
        });
    }
}

// Which left corners of a row's thumbnail are rounded follows the row's place in its section;
// the right corners never are.
TEST_F(ImageElementTest, TheThumbnailsLeftCornersFollowTheRowsPlaceInTheSection)
{
    struct Case {
        int rows;
        int row;
        bool topRounded;
        bool bottomRounded;
    };
    // One row gets both left corners rounded. Of three rows, the first gets the top, the last gets
    // the bottom, and the middle gets neither.
    const std::vector<Case> cases {
        { 1, 0, true, true },
        { 3, 0, true, false },
        { 3, 1, false, false },
        { 3, 2, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " of " + std::to_string(c.rows));
        std::vector<std::shared_ptr<FormElement>> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back(driver.Run([] { return std::make_shared<ImageElement>(TwoTonePicture(48, 43)); }));
        Show(rows);
        CGImageRef bitmap = ThumbnailOnScreen(c.row);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), 48u);
        EXPECT_EQ(bitmap->height(), 43u);
        // A transparent corner pixel marks a rounded corner; the right column must stay opaque.
        EXPECT_EQ(Alpha(bitmap->PixelAt(0, 0)) == 0, c.topRounded);
        EXPECT_EQ(Alpha(bitmap->PixelAt(0, 42)) == 0, c.bottomRounded);
        EXPECT_EQ(Alpha(bitmap->PixelAt(47, 0)), 0xFFu);
        EXPECT_EQ(Alpha(bitmap->PixelAt(47, 42)), 0xFFu);
        // Away from the corner the picture is there, upright.
        EXPECT_EQ(bitmap->PixelAt(10, 2), Red);
        EXPECT_EQ(bitmap->PixelAt(10, 40), Blue);
        // Closes the form so the next case shows its own rows.
        Dismiss();
    }
}

TEST_F(ImageElementTest, ThePickedPictureBecomesTheValueAndThePickerGoes)
{
    // The picked picture is written as a PNG through cairo under the fixture's home directory, so
    // the picker can load it from disk.
    fs::create_directories(home / "Pictures");
    driver.Run([&] {
        UIImageRef picture = TwoTonePicture(30, 20);
        ASSERT_EQ(cairo_surface_write_to_png(
                      picture->CGImage()->Surface(), (home / "Pictures" / "pick.png").c_str()),
            CAIRO_STATUS_SUCCESS);
    });
    auto first = driver.Run([] { return std::make_shared<ImageElement>(nullptr); });
    auto second = driver.Run([] { return std::make_shared<ImageElement>(nullptr); });
    Show({ first, second });

    // Tapping the second row presents the shared picker modally over the dialog, with the
    // element's delegate.
    TapRow(1);
    driver.Settle();
    std::shared_ptr<UIImagePickerController> picker
        = driver.Run([] { return ImageElement::sharedPicker(); });
    ASSERT_TRUE(picker);
    EXPECT_EQ(driver.Run([&] { return dialog->modalViewController().Get(); }), picker.get());
    EXPECT_TRUE(driver.Run([&] { return picker->delegate()->IsKindOfClass("ImageElement+MyDelegate"); }));

    driver.Run([&] { picker->PickFile(home / "Pictures" / "pick.png"); });
    driver.Settle();
    driver.Run([&] {
        // The picked 30 by 20 picture becomes the value at its own size, while the thumbnail is
        // redrawn at 48 by 43.
        EXPECT_EQ(second->Image->size(), CGSizeMake(30, 20));
        EXPECT_EQ(second->Thumbnail->size(), CGSizeMake(48, 43));
        EXPECT_EQ(second->Thumbnail->CGImage()->PixelAt(24, 40), Blue);
        // The other row keeps its placeholder.
        EXPECT_EQ(first->Image->size(), CGSizeMake(48, 43));
        EXPECT_FALSE(dialog->modalViewController());
    });

    // The one picker serves the next tap, now for the first row.
    TapRow(0);
    driver.Settle();
    // The same picker object is reused instead of a new one being made.
    EXPECT_EQ(driver.Run([] { return ImageElement::sharedPicker(); }), picker);
    driver.Run([&] { picker->PickFile(home / "Pictures" / "pick.png"); });
    driver.Settle();
    EXPECT_EQ(driver.Run([&] { return first->Image->size(); }), CGSizeMake(30, 20));
}

} // namespace
