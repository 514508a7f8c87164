/*
 * Checks that the main bundle is the folder named by an environment variable and that resource
 * lookup matches name, extension and subfolder. It also checks that imageNamed loads each platform
 * image at screen scale 1 and 2, with a size in points that does not change with scale, and that
 * releasing one image leaves another of the same name whole.
 */
#include "platform/graphics/NSBundle.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

    struct Named {
        const char* name;
        double width;
        double height;
    };

    // Sizes are in points; each bitmap is the width times the screen scale in pixels.
    const Named PlatformImages[] = {
        { "AlertBackdrop", 80, 80 },
        { "Checkmark", 14, 14 },
        { "DisclosureIndicator", 9, 13 },
        { "DetailDisclosureButton", 29, 29 },
    };

    TEST(Bundle, IsTheFolderTheEnvironmentNames)
    {
        ASSERT_NE(std::getenv("CALYXO_RESOURCES"), nullptr);
        EXPECT_EQ(BundlePath(), std::filesystem::path(std::getenv("CALYXO_RESOURCES")));
        EXPECT_TRUE(NSBundle::mainBundle().pathForResource("Checkmark", "png", "images"));
        EXPECT_FALSE(NSBundle::mainBundle().pathForResource("Checkmark", "jpg", "images"));
        // A folder name with no extension is not found as a resource.
        EXPECT_FALSE(NSBundle::mainBundle().pathForResource("images", ""));
    }

    TEST(Bundle, ImageNamedFindsTheGeneratedImagesAtEitherScale)
    {
        for (double scale : { 1.0, 2.0 }) {
            SetMainScreenScale(scale);
            for (const Named& n : PlatformImages) {
                const UIImageRef image = UIImage::imageNamed(n.name);
                ASSERT_TRUE(image) << n.name << " at scale " << scale;
                EXPECT_EQ(image->size(), CGSizeMake(n.width, n.height)) << n.name;
                EXPECT_EQ(image->scale(), scale) << n.name;
                // At scale 2, for instance, the 14-point Checkmark has a 28-pixel bitmap.
                EXPECT_EQ(CGImageGetWidth(image->CGImage()), std::size_t(n.width * scale))
                    << n.name;
            }
        }
        EXPECT_FALSE(UIImage::imageNamed("NoSuchImage"));
        EXPECT_FALSE(UIImage::imageNamed(""));
    }

    TEST(Bundle, ReleasingOneImageLeavesOthersOfTheSameName)
    {
        const UIImageRef first = UIImage::imageNamed("Checkmark");
        const UIImageRef second = UIImage::imageNamed("Checkmark");
        const CGImageRef held = first->CGImage();
        // The released image reads as empty, while the second image and the bitmap taken from the
        // first before the release keep their content.
        first->release();
        EXPECT_EQ(first->size(), CGSizeMake(0, 0));
        EXPECT_FALSE(first->CGImage());
        EXPECT_FALSE(first->stretchableImageWithLeftCapWidth(3, 3));
        EXPECT_EQ(second->size(), CGSizeMake(14, 14));
        // 28 is 14 points at scale 2, the scale the previous test leaves set, so this check relies
        // on running after that test.
        EXPECT_EQ(held->width(), 28u) << "a bitmap taken before the release stays whole";
    }

} // namespace
} // namespace platform
