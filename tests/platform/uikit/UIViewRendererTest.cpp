/*
 * Draws small view trees into a bitmap and reads single pixels back to check colour, opacity,
 * clipping, scrolling, text and table decoration. Each test builds its tree, renders it into a
 * context of a given size in points and scale, and then samples places picked so that a wrong
 * result gives a different colour. Flat areas are compared at one point; glyphs, check marks and
 * switches are searched for within a rectangle, since their exact pixels are not fixed. The last
 * test goes through a PNG file and decodes it again.
 */
#include <uikit/UIViewRenderer.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include <coregraphics/CGImage.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UILabel.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UIScrollView.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

#include "support/TemporaryDirectory.h"

namespace {

using Pixel = UIRenderContext::Pixel;

::testing::AssertionResult near(Pixel actual, Pixel expected, int tolerance = 2)
{
    // The tolerance holds for each channel by itself and absorbs the rounding of blended colours.
    // The casts to int below make the message print numbers where a byte type would print
    // characters.
    auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.red, expected.red) && close(actual.green, expected.green) && close(actual.blue, expected.blue) &&
        close(actual.alpha, expected.alpha))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << int(actual.red) << "," << int(actual.green) << ","
                                         << int(actual.blue) << "," << int(actual.alpha) << " is not "
                                         << int(expected.red) << "," << int(expected.green) << "," << int(expected.blue)
                                         << "," << int(expected.alpha);
}

std::shared_ptr<UIView> box(CGRect frame, std::shared_ptr<UIColor> color)
{
    auto view = std::make_shared<UIView>(frame);
    view->setBackgroundColor(std::move(color));
    return view;
}

std::shared_ptr<UIColor> rgb(float r, float g, float b, float a = 1)
{
    return UIColor::colorWithRed(r, g, b, a);
}

// Whether some pixel of the rectangle is near the colour (text: somewhere in its glyphs).
bool anyPixelNear(const UIRenderContext& context, CGRect rect, Pixel colour, int tolerance)
{
    // One step is one pixel of the bitmap: at scale 2 that is half a point, and adding step / 2
    // samples the middle of the pixel.
    CGFloat step = 1 / context.scale();
    for (CGFloat y = rect.origin.y; y < CGRectGetMaxY(rect); y += step) {
        for (CGFloat x = rect.origin.x; x < CGRectGetMaxX(rect); x += step) {
            Pixel p = context.pixelAtPoint(CGPointMake(x + step / 2, y + step / 2));
            // The alpha of the wanted colour is not compared; a pixel simply has to be nearly
            // opaque to count.
            if (std::abs(p.red - colour.red) <= tolerance && std::abs(p.green - colour.green) <= tolerance &&
                std::abs(p.blue - colour.blue) <= tolerance && p.alpha > 200)
                return true;
        }
    }
    return false;
}

TEST(UIViewRendererPixels, BackgroundsAlphaHiddenViewsAndClipping)
{
    auto root = box(CGRectMake(0, 0, 100, 80), UIColor::whiteColor());
    auto red = box(CGRectMake(0, 0, 50, 40), rgb(1, 0, 0));
    // Spans x 25 to 75 and so lies half over the red box and half over white, which gives two
    // blends to sample.
    auto veil = box(CGRectMake(25, 0, 50, 40), rgb(0, 0, 1));
    veil->setAlpha(0.5f);
    auto hidden = box(CGRectMake(0, 40, 50, 40), rgb(0, 1, 0));
    hidden->setHidden(true);
    auto clipper = box(CGRectMake(60, 50, 20, 20), rgb(0, 0, 0));
    clipper->setClipsToBounds(true);
    // Placed at 70, 60 in the root and 30 points wide, it reaches beyond the clipper, which ends
    // at 80, 70. Just the square from 70, 60 to 80, 70 may show.
    auto sticking = box(CGRectMake(10, 10, 30, 30), rgb(1, 1, 0));
    clipper->addSubview(sticking);
    // Alpha applies to a view and its subviews as one picture.
    auto group = box(CGRectMake(0, 60, 20, 20), rgb(0, 1, 0));
    // Covers the left half of the green group. Halved as one, blue over white gives 128, 128, 255;
    // if each view were halved by itself, the green would shine through and give about 64, 128,
    // 192.
    group->addSubview(box(CGRectMake(0, 0, 10, 20), rgb(0, 0, 1)));
    group->setAlpha(0.5f);
    // Not placed yet (a null rectangle): not drawn.
    constexpr CGFloat infinity = std::numeric_limits<CGFloat>::infinity();
    auto unplaced = box(CGRectMake(infinity, infinity, 0, 0), rgb(0, 0, 0));
    // Views added later are drawn over earlier ones, so the veil has to come after the red box.
    for (auto& view : {red, veil, hidden, clipper, group, unplaced})
        root->addSubview(view);

    UIRenderContext context(CGSizeMake(100, 80), 2);
    UIViewRenderer::render(*root, context);
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(10, 10)), {255, 0, 0, 255}));
    // Half of 255 is 127.5, so the rounding may go either way; hence the wider tolerance.
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(30, 10)), {128, 0, 128, 255}, 3));  // half blue over red
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(60, 10)), {128, 128, 255, 255}, 3));  // half blue over white
    // Sampled at y 50, above the group that starts at 60 and covers part of the same area.
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(10, 50)), {255, 255, 255, 255}));  // hidden
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(75, 65)), {255, 255, 0, 255}));  // inside the clip
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(90, 75)), {255, 255, 255, 255}));  // clipped away
    EXPECT_TRUE(
        near(context.pixelAtPoint(CGPointMake(5, 70)), {128, 128, 255, 255}, 3));  // blue over green, halved as one
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(15, 70)), {128, 255, 128, 255}, 3));
}

TEST(UIViewRendererPixels, LabelsDrawTheirTextInTheirColourWithTheirShadow)
{
    auto root = box(CGRectMake(0, 0, 200, 40), UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 40));
    label->setFont(UIFont::boldSystemFontOfSize(24));
    // Letters with broad upright strokes, so that at this size some pixels have the full colour
    // and are not just blended edges.
    label->setText("HHHH");
    label->setTextColor(rgb(0, 0.5f, 0));
    label->setShadowColor(rgb(1, 0, 0));
    // The shadow is shifted by 2 points each way, so parts of it stick out from behind the letters
    // and can be found in red.
    label->setShadowOffset(CGSizeMake(2, 2));
    label->setTextAlignment(UITextAlignmentRight);
    root->addSubview(label);

    UIRenderContext context(CGSizeMake(200, 40), 2);
    UIViewRenderer::render(*root, context);
    // A green of 0.5 is 128 of 255. Both colours are looked for in the right half alone.
    EXPECT_TRUE(anyPixelNear(context, CGRectMake(100, 0, 100, 40), {0, 128, 0, 255}, 10));
    EXPECT_TRUE(anyPixelNear(context, CGRectMake(100, 0, 100, 40), {255, 0, 0, 255}, 10));
    // Right-aligned: the left half stays white.
    EXPECT_FALSE(anyPixelNear(context, CGRectMake(0, 0, 80, 40), {0, 128, 0, 255}, 60));
}

TEST(UIViewRendererPixels, ScrolledContentIsDrawnAtItsOffset)
{
    auto root = box(CGRectMake(0, 0, 100, 100), UIColor::whiteColor());
    auto scroller = std::make_shared<UIScrollView>(CGRectMake(0, 0, 100, 100));
    // The content is made taller than the view before it is scrolled: 300 - 100 leaves 200 points
    // of travel.
    scroller->setContentSize(CGSizeMake(100, 300));
    scroller->addSubview(box(CGRectMake(0, 150, 100, 20), rgb(0, 0, 1)));
    root->addSubview(scroller);
    // The box at 150 to 170 in the content is now at 50 to 70 on screen, so y 60 must be blue and
    // y 40 white.
    scroller->setContentOffset(CGPointMake(0, 100));

    UIRenderContext context(CGSizeMake(100, 100), 1);
    UIViewRenderer::render(*root, context);
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(50, 60)), {0, 0, 255, 255}));
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(50, 40)), {255, 255, 255, 255}));
}

class Rows : public UITableViewDataSource {
public:
    int numberOfSectionsInTableView(UITableView&) override { return 2; }
    int numberOfRowsInSection(UITableView&, int) override { return 2; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override
    {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
        cell->textLabel()->setText("Row");
        // One row has the check mark and another the switch, in different sections, so the
        // searches for their blues cannot meet each other's pixels.
        if (indexPath.section() == 0 && indexPath.row() == 0)
            cell->setAccessoryType(UITableViewCellAccessoryCheckmark);
        if (indexPath.section() == 1 && indexPath.row() == 0) {
            auto control = std::make_shared<UISwitch>();
            control->setOn(true);
            cell->setAccessoryView(control);
        }
        return cell;
    }
};

TEST(UIViewRendererPixels, AGroupedTableDrawsRoundedSectionsCheckMarksAndSwitches)
{
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 240), UITableViewStyleGrouped);
    table->setDataSource(rows);
    // The table has not been laid out at this point; its cells are expected in the picture all the
    // same.
    UIRenderContext context(CGSizeMake(320, 240), 2);
    UIViewRenderer::render(*table, context);

    Pixel background = {197, 204, 212, 255};
    // Section 0's rows span 10 to 98, inset 10 points each side.
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(5, 50)), background, 3));
    // A point in row 1, which spans 54 to 98, 6 points below its top edge.
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(40, 60)), {255, 255, 255, 255}, 3));
    // The corner is rounded: its very tip shows the background.
    EXPECT_TRUE(near(context.pixelAtPoint(CGPointMake(10.5f, 10.5f)), background, 12));
    // The check mark stands at the right of row 0 in its blue.
    EXPECT_TRUE(anyPixelNear(context, CGRectMake(280, 15, 20, 34), {50, 79, 133, 255}, 25));
    // The switch that is on shows its blue; section 1 starts at 98 + 20.
    EXPECT_TRUE(anyPixelNear(context, CGRectMake(210, 126, 80, 27), {0, 128, 235, 255}, 10));
    // Thin glyph edges blend with the white behind them, so black is accepted within a wide
    // margin.
    EXPECT_TRUE(anyPixelNear(context, CGRectMake(20, 15, 60, 34), {0, 0, 0, 255}, 40));  // the row's text
}

TEST(UIViewRendererFiles, WritesAPNGOrSaysWhyNot)
{
    TemporaryDirectory folder;
    auto root = box(CGRectMake(0, 0, 10, 10), rgb(1, 0, 0));
    root->addSubview(box(CGRectMake(5, 0, 5, 10), rgb(0, 0, 1)));
    std::filesystem::path path = folder.path() / "out.png";
    // 10 points at scale 2 give the 20 pixels checked below.
    ASSERT_TRUE(UIViewRenderer::writePNG(*root, 2, path.string()));
    std::string bytes = readWholeFile(path);
    CGImageRef image = CGImageCreateWithPNGData(bytes, path.string());
    // The lines below read through the image, so a failed decode has to end the test here.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 20u);
    EXPECT_EQ(CGImageGetHeight(image), 20u);
    // Pixels in the machine's order of 0xAARRGGBB: red on the left, blue on the right.
    auto pixel = [&](std::size_t x, std::size_t y) {
        // Copied out byte by byte because a pixel inside the buffer need not be aligned for a
        // 32-bit read. Its place is y whole rows, each bytesPerRow long, plus 4 bytes for every
        // pixel to its left.
        std::uint32_t value;
        std::memcpy(&value, image->pixels->data() + y * image->bytesPerRow + x * 4, 4);
        return value;
    };
    EXPECT_EQ(pixel(2, 10), 0xFFFF0000u);
    // The blue box starts at point 5, which is pixel 10, so column 17 is well inside it and column
    // 2 is outside.
    EXPECT_EQ(pixel(17, 10), 0xFF0000FFu);

    EXPECT_FALSE(UIViewRenderer::writePNG(*root, 2, (folder.path() / "missing" / "out.png").string()));
    auto empty = std::make_shared<UIView>();
    // The first write to this path succeeded, so the refusal comes from the view, which was given
    // no size, and not from the file.
    EXPECT_FALSE(UIViewRenderer::writePNG(*empty, 2, path.string()));
}

}  // namespace
