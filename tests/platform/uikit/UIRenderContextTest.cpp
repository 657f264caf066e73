/*
 * Draws on small UIRenderContext surfaces and reads the pixels back to check fills, clips, layers,
 * images, text, shadows and PNG output. Coordinates passed to the context are points; the surface
 * holds points times scale pixels. State such as translation and clip lasts from save to restore,
 * and a transparency layer is composited when it ends. Most checks sample single pixels with
 * pixelAtPoint, and the text tests reduce a surface to the bounding box of its ink. The last two
 * tests look at the raw rows, both of the context's own memory and of a buffer supplied by the
 * caller.
 */
#include <uikit/UIRenderContext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImage.h>
#include <uikit/UIStringDrawing.h>

#include "support/TemporaryDirectory.h"

namespace {

using Pixel = UIRenderContext::Pixel;

bool same(Pixel a, Pixel b, int tolerance = 1)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

std::string describe(Pixel p)
{
    return std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue) + "," +
           std::to_string(p.alpha);
}

const Pixel kTransparent = {0, 0, 0, 0};
const Pixel kOpaqueRed = {255, 0, 0, 255};

// The inked part of a surface, in pixels (with any alpha at all).
struct Ink {
    // Both ends are inclusive pixel indices, and -1 stands for no ink, so any() needs to test just
    // one of them.
    int left = -1, right = -1, top = -1, bottom = -1;
    bool any() const { return left >= 0; }
};

// Scans the surface row by row and grows a box around the inked pixels. fromX is a pixel column,
// not a point; a later start column restricts the search to the right part of the surface.
Ink inkOf(const UIRenderContext& context, int fromX = 0)
{
    Ink ink;
    CGFloat scale = context.scale();
    int width = static_cast<int>(context.size().width * scale);
    int height = static_cast<int>(context.size().height * scale);
    for (int y = 0; y < height; ++y) {
        for (int x = fromX; x < width; ++x) {
            // The half moves the sample to the pixel's centre before dividing by the scale: column
            // 3 at scale 2 is read at 1.75 points.
            Pixel p = context.pixelAtPoint(CGPointMake((x + 0.5f) / scale, (y + 0.5f) / scale));
            // Pixels below a quarter of full alpha count as empty, so faint smoothed edges do not
            // widen the box.
            if (p.alpha < 64)
                continue;
            if (!ink.any()) {
                // The first hit sets all four edges; taking the minimum with the initial -1 would
                // leave left and top at -1 for good.
                ink = {x, x, y, y};
                continue;
            }
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

std::shared_ptr<UIFont> helvetica(CGFloat size)
{
    // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void. On
    // failure the null font is still returned.
    auto font = UIFont::fontWithName("Helvetica", size);
    EXPECT_TRUE(font);
    return font;
}

}  // namespace

TEST(UIRenderContext, FillsRectanglesAtItsScale)
{
    UIRenderContext context(CGSizeMake(20, 10), 2);
    EXPECT_EQ(context.size(), CGSizeMake(20, 10));
    context.fillRect(CGRectMake(5, 2, 10, 4), *UIColor::colorWithRed(1, 0, 0, 1));
    context.fillRect(CGRectMake(0, 8, 20, 2), *UIColor::colorWithRed(0, 0, 1, 0.5f));

    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(5, 2)), kOpaqueRed));
    // Right and bottom edges are exclusive. At scale 2 the fill covers pixel columns 10 to 29:
    // 14.75 falls in column 29 and is red, 15 in column 30 and 4.75 in column 9, which stay empty.
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(14.75f, 5.75f)), kOpaqueRed));
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(15, 2)), kTransparent));
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(4.75f, 2)), kTransparent));
    // Half transparent blue reads back as full blue with alpha 128, so pixelAtPoint gives colours
    // not multiplied by their alpha.
    Pixel half = context.pixelAtPoint(CGPointMake(10, 9));
    EXPECT_TRUE(same(half, {0, 0, 255, 128})) << describe(half);
    // Points outside the surface read as transparent, on the left as well as exactly at the width.
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(-1, 0)), kTransparent));
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(20, 0)), kTransparent));
}

TEST(UIRenderContext, TranslationsAndClipsLastUntilRestore)
{
    UIRenderContext context(CGSizeMake(20, 20), 1);
    auto red = UIColor::colorWithRed(1, 0, 0, 1);
    context.save();
    context.translate(10, 10);
    // The clip is taken in the translated coordinates and covers 10 to 15 on the surface. The fill
    // would reach 20, so the point at 16 is empty because of the clip alone.
    context.clipToRect(CGRectMake(0, 0, 5, 5));
    context.fillRect(CGRectMake(0, 0, 10, 10), *red);
    context.restore();
    context.restore();  // one too many: ignored
    // Shows that both changes are undone: a translation still in force would move this fill to 10,
    // and a remaining clip would cut it away.
    context.fillRect(CGRectMake(0, 0, 2, 2), *red);

    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(12, 12)), kOpaqueRed));
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(16, 16)), kTransparent));  // clipped
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(1, 1)), kOpaqueRed));
}

TEST(UIRenderContext, RoundedRectanglesLeaveTheirCornersOut)
{
    UIRenderContext context(CGSizeMake(40, 40), 2);
    context.fillRoundedRect(CGRectMake(0, 0, 40, 40), 10, *UIColor::blackColor());
    // The corner arc has its centre at (10, 10). The point (0.5, 0.5) lies about 13.4 from it,
    // outside the radius of 10, while (3, 3) lies about 9.9 away and is still fully covered.
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(0.5f, 0.5f)), kTransparent));
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(39.5f, 39.5f)), kTransparent));
    EXPECT_EQ(context.pixelAtPoint(CGPointMake(20, 0.5f)).alpha, 255);
    EXPECT_EQ(context.pixelAtPoint(CGPointMake(3, 3)).alpha, 255);

    UIRenderContext clipped(CGSizeMake(40, 40), 1);
    clipped.clipToRoundedRect(CGRectMake(0, 0, 40, 40), 10);
    clipped.fillRect(CGRectMake(0, 0, 40, 40), *UIColor::blackColor());
    EXPECT_EQ(clipped.pixelAtPoint(CGPointMake(0, 0)).alpha, 0);
    EXPECT_EQ(clipped.pixelAtPoint(CGPointMake(20, 20)).alpha, 255);
}

TEST(UIRenderContext, TransparencyLayersCompositeAsAWhole)
{
    UIRenderContext context(CGSizeMake(10, 10), 1);
    auto red = UIColor::colorWithRed(1, 0, 0, 1);
    // Within the layer both fills are opaque, and the 0.5 is applied once when it ends, so both
    // halves have alpha 128. Fading each fill by itself would give the overlap 0.75, or about 191.
    context.beginTransparencyLayer();
    context.fillRect(CGRectMake(0, 0, 10, 10), *red);
    context.fillRect(CGRectMake(0, 0, 5, 10), *red);  // overlap must not darken
    context.save();  // left open: closes with the layer
    context.endTransparencyLayer(0.5f);
    context.endTransparencyLayer(0.5f);  // none open: ignored

    Pixel left = context.pixelAtPoint(CGPointMake(2, 2));
    Pixel right = context.pixelAtPoint(CGPointMake(8, 2));
    EXPECT_TRUE(same(left, {255, 0, 0, 128})) << describe(left);
    EXPECT_TRUE(same(left, right)) << describe(right);
}

TEST(UIRenderContext, NumbersThatAreNoNumbersDoNotBreakLaterDrawing)
{
    UIRenderContext context(CGSizeMake(10, 10), 1);
    auto red = UIColor::colorWithRed(1, 0, 0, 1);
    // No save and restore surrounds these calls, so a bad translation or clip that took effect
    // would still be in force for the green fill at the end and would misplace or suppress it.
    context.translate(NAN, 0);
    context.translate(1e30f, 0);
    context.clipToRect(CGRectMake(INFINITY, 0, 1, 1));
    context.fillRect(CGRectMake(NAN, 0, 5, 5), *red);
    context.fillRect(CGRectMake(0, 0, 5, 5), *UIColor::colorWithRed(NAN, 0, 0, 1));
    context.strokePolyline({{0, 0}, {NAN, 3}}, 1, *red);
    // Combines an infinite width with a null font; neither may disturb the fill that follows.
    context.drawText("x", CGRectMake(0, 0, INFINITY, 5), nullptr, *red, 0, UITextTruncation::Tail, std::nullopt);
    context.fillRect(CGRectMake(0, 0, 10, 10), *UIColor::colorWithRed(0, 1, 0, 1));

    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(5, 5)), {0, 255, 0, 255}));
}

TEST(UIRenderContext, DrawsImagesScaledIntoTheirRectangle)
{
    // Red, green on top; blue, white below (alpha, red, green, blue bytes).
    auto pixels = std::make_shared<const std::vector<std::uint8_t>>(
        std::vector<std::uint8_t>{255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255});
    auto image = UIImage::imageWithCGImage(
        CGImageCreate(2, 2, 8, kCGImageAlphaPremultipliedFirst, CGColorSpaceCreateDeviceRGB(), pixels), 1);
    ASSERT_TRUE(image);
    UIRenderContext context(CGSizeMake(30, 30), 2);
    // Two pixels across 20 points make each source pixel 10 points wide, with the borders at 20.
    // The samples at 12 and 28 keep well away from them, where scaling may blend neighbours.
    context.drawImage(*image, CGRectMake(10, 10, 20, 20));

    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(12, 12)), kOpaqueRed));
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(28, 12)), {0, 255, 0, 255}));
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(12, 28)), {0, 0, 255, 255}));
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(28, 28)), {255, 255, 255, 255}));
    EXPECT_TRUE(same(context.pixelAtPoint(CGPointMake(5, 5)), kTransparent));
}

TEST(UIRenderContext, TextIsDrawnInItsColourInsideItsRectangle)
{
    UIRenderContext context(CGSizeMake(200, 40), 2);
    // On white, smoothed glyph edges turn pink and miss the red thresholds below. On a transparent
    // surface even a faint edge could read back as pure red.
    context.fillRect(CGRectMake(0, 0, 200, 40), *UIColor::whiteColor());
    CGRect rect = CGRectMake(20, 5, 160, 30);
    context.drawText("HHHH Meeting", rect, helvetica(20), *UIColor::colorWithRed(1, 0, 0, 1), 0, UITextTruncation::Tail,
                     std::nullopt);

    int red = 0;
    // Half a point is one pixel at scale 2, so the loops visit each pixel once.
    for (CGFloat y = 0; y < 40; y += 0.5f) {
        for (CGFloat x = 0; x < 200; x += 0.5f) {
            Pixel p = context.pixelAtPoint(CGPointMake(x, y));
            bool isRed = p.red > 220 && p.green < 40 && p.blue < 40;
            if (!isRed)
                continue;
            ++red;
            EXPECT_TRUE(CGRectContainsPoint(rect, CGPointMake(x, y))) << x << "," << y;
        }
    }
    // Without this the test would pass when no text was drawn, as the loop would have nothing to
    // check.
    EXPECT_GT(red, 100);
}

TEST(UIRenderContext, TextIsCentredVerticallyAndAligned)
{
    // Alignment 0 puts the text at the left, 1 in the centre and 2 at the right. Each run uses a
    // fresh surface, so inks do not mix.
    auto inkFor = [](int alignment) {
        UIRenderContext context(CGSizeMake(200, 40), 1);
        context.drawText("Meeting", CGRectMake(0, 0, 200, 40), helvetica(17), *UIColor::blackColor(), alignment,
                         UITextTruncation::None, std::nullopt);
        return inkOf(context);
    };
    Ink left = inkFor(0), centre = inkFor(1), right = inkFor(2);
    ASSERT_TRUE(left.any() && centre.any() && right.any());
    EXPECT_LT(left.left, 3);
    EXPECT_GT(right.right, 195);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 100, 3);
    // Alignment may move the text but must not change the width of its ink.
    EXPECT_EQ(left.right - left.left, right.right - right.left);
    // Ascender and descender space around the glyphs put them near the middle.
    EXPECT_NEAR((left.top + left.bottom) / 2.0, 20, 4);
}

TEST(UIRenderContext, TailTruncationEndsInAnEllipsisWithinTheWidth)
{
    const char* text = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";
    auto font = helvetica(20);
    CGFloat width = 120;
    // Makes sure the text really overflows, or neither drawing would show anything about
    // truncation.
    ASSERT_GT(sizeWithFont(text, font).width, width * 2);

    // The surface is far wider than the text's rectangle, so that ink running past 120 points
    // stays visible. Without truncation it must pass pixel 240; with Tail it must not.
    UIRenderContext whole(CGSizeMake(400, 30), 2);
    whole.drawText(text, CGRectMake(0, 0, width, 30), font, *UIColor::blackColor(), 0, UITextTruncation::None,
                   std::nullopt);
    UIRenderContext cut(CGSizeMake(400, 30), 2);
    cut.drawText(text, CGRectMake(0, 0, width, 30), font, *UIColor::blackColor(), 0, UITextTruncation::Tail,
                 std::nullopt);

    Ink wholeInk = inkOf(whole), cutInk = inkOf(cut);
    ASSERT_TRUE(cutInk.any());
    EXPECT_GT(wholeInk.right, static_cast<int>(width * 2));
    EXPECT_LE(cutInk.right, static_cast<int>(width * 2));

    // The last marks are three dots on the baseline, well below the tops of
    // the capitals: in the last dot-sized stretch of ink nothing is tall.
    int dotStart = cutInk.right - static_cast<int>(sizeWithFont("\u2026", font).width * 2 * 0.7);
    Ink tail = inkOf(cut, dotStart);
    // Rows count downwards, so a larger top means lower ink: nothing in the tail may rise above
    // the middle of the line's ink.
    EXPECT_GT(tail.top, cutInk.top + (cutInk.bottom - cutInk.top) / 2);
    int gaps = 0;
    bool inked = false;
    // One row above the lowest ink, which still crosses the dots.
    int baselineRow = tail.bottom - 1;
    for (int x = dotStart; x <= cutInk.right; ++x) {
        bool here = cut.pixelAtPoint(CGPointMake((x + 0.5f) / 2, (baselineRow + 0.5f) / 2)).alpha >= 64;
        // Counts each change from ink to no ink. As inked starts out false, blank columns before
        // the first dot add nothing, and three dots have two gaps between them.
        if (inked && !here)
            ++gaps;
        inked = here;
    }
    EXPECT_GE(gaps, 2);  // between three dots
}

TEST(UIRenderContext, ShadowsAreDrawnAtTheirOffset)
{
    UIRenderContext context(CGSizeMake(100, 30), 2);
    // Text and shadow get different colours so they can be told apart in the pixels; the offset
    // lets the blue show beside the white glyphs drawn over it.
    context.drawText("Meeting", CGRectMake(0, 0, 100, 30), helvetica(17), *UIColor::whiteColor(), 0,
                     UITextTruncation::None, UITextShadow{UIColor::colorWithRed(0, 0, 1, 1), CGSizeMake(3, 3)});
    bool blue = false, white = false;
    for (CGFloat y = 0; y < 30; y += 0.5f) {
        for (CGFloat x = 0; x < 100; x += 0.5f) {
            Pixel p = context.pixelAtPoint(CGPointMake(x, y));
            blue = blue || (p.alpha > 200 && p.blue > 200 && p.red < 40);
            white = white || (p.alpha > 200 && p.red > 220 && p.green > 220 && p.blue > 220);
        }
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(white);
}

TEST(UIRenderContext, WritesAPNGWholeOrNotAtAll)
{
    TemporaryDirectory folder;
    std::filesystem::path target = folder.path() / "screen.png";
    // An older file is already in place, so the write has to replace it.
    folder.write("screen.png", "old");
    UIRenderContext context(CGSizeMake(4, 4), 2);
    context.fillRect(CGRectMake(0, 0, 4, 4), *UIColor::colorWithRed(1, 0, 0, 1));

    ASSERT_TRUE(context.writePNG(target.string()));
    CGImageRef written = CGImageCreateWithPNGData(readWholeFile(target), "screen.png");
    ASSERT_TRUE(written);
    EXPECT_EQ(CGImageGetWidth(written), 8u);
    // Fixes the byte order as alpha, red, green, blue, whatever the decoder produced, so opaque
    // red must be 255, 255, 0, 0.
    CGImageRef argb = CGImageCreateCopyWithBitmapInfo(written, kCGImageAlphaPremultipliedFirst);
    EXPECT_EQ(std::vector<std::uint8_t>(argb->pixels->begin(), argb->pixels->begin() + 4),
              (std::vector<std::uint8_t>{255, 255, 0, 0}));
    // One entry means that the picture replaced the old file and no temporary file was left beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // A missing folder makes the write fail and is not created on the way. A path ending in a
    // slash names no file and fails too.
    EXPECT_FALSE(context.writePNG((folder.path() / "missing" / "screen.png").string()));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
    EXPECT_FALSE(context.writePNG(folder.path().string() + "/"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

namespace {

TEST(UIRenderContext, PixelRowsHoldWhatWasDrawnAtTheScale)
{
    UIRenderContext context(CGSizeMake(10, 6), 2);
    context.fillRect(CGRectMake(0, 0, 10, 6), *UIColor::colorWithRed(0, 0, 1, 1));
    context.fillRect(CGRectMake(5, 3, 5, 3), *UIColor::colorWithRed(1, 0, 0, 1));
    UIRenderContext::PixelRows rows = context.pixelRows();
    ASSERT_NE(rows.data, nullptr);
    EXPECT_EQ(rows.width, 20);
    EXPECT_EQ(rows.height, 12);
    // Rows may be padded, so a pixel is found through the stride and not through width * 4.
    EXPECT_GE(rows.stride, 20 * 4);
    auto word = [&](int x, int y) {
        std::uint32_t value = 0;
        // Copying the four bytes avoids reading them through a pointer of another type. As a
        // native 32-bit value a pixel is alpha, red, green, blue from the highest byte down.
        std::memcpy(&value, rows.data + y * rows.stride + x * 4, 4);
        return value;
    };
    EXPECT_EQ(word(0, 0), 0xFF0000FFu);
    EXPECT_EQ(word(9, 5), 0xFF0000FFu);
    // The red starts at (5, 3) points, which is pixel (10, 6); the pixel diagonally before it, (9,
    // 5), must still be blue.
    EXPECT_EQ(word(10, 6), 0xFFFF0000u);
    EXPECT_EQ(word(19, 11), 0xFFFF0000u);
}

TEST(UIRenderContext, DrawsInPlaceOnPixelsItIsGivenAfterClearingThem)
{
    // Rows longer than their pixels, as a window's memory may have them; stale bytes everywhere.
    constexpr int kWidth = 8, kHeight = 4, kStride = 40;
    // Four rows of 40 bytes, of which 8 * 4 = 32 hold pixels and 8 are spare. The fill value makes
    // it visible which bytes were touched.
    std::vector<std::uint8_t> pixels(kStride * kHeight, 0x5A);
    {
        // The block ends the context before the pixels are read, so the drawing must be in the
        // caller's memory and outlive it. 8 x 4 pixels at scale 2 make 4 x 2 points.
        UIRenderContext context(UIRenderContext::PixelBuffer{pixels.data(), kWidth, kHeight, kStride}, 2);
        EXPECT_EQ(context.size().width, 4);
        EXPECT_EQ(context.size().height, 2);
        context.fillRect(CGRectMake(2, 1, 2, 1), *UIColor::colorWithRed(1, 0, 0, 1));
        // The same address shows that no copy is drawn on.
        EXPECT_EQ(context.pixelRows().data, pixels.data());
    }
    auto word = [&](int x, int y) {
        std::uint32_t value = 0;
        std::memcpy(&value, pixels.data() + y * kStride + x * 4, 4);
        return value;
    };
    // Pixels outside the fill are zero, not 0x5A: the buffer was cleared before drawing.
    EXPECT_EQ(word(0, 0), 0u);
    EXPECT_EQ(word(3, 1), 0u);
    EXPECT_EQ(word(4, 2), 0xFFFF0000u);
    EXPECT_EQ(word(7, 3), 0xFFFF0000u);
    // What lies past a row's pixels is the caller's.
    EXPECT_EQ(pixels[kWidth * 4], 0x5A);

    // Rows too short for their width are not drawn on.
    std::vector<std::uint8_t> tooShort(16, 0x5A);
    // Eight pixels need 32 bytes a row but the stride is 8. Drawing at full width would run past
    // the 16 bytes, so the context takes size 0 and leaves the buffer as it was.
    UIRenderContext refused(UIRenderContext::PixelBuffer{tooShort.data(), 8, 2, 8}, 1);
    refused.fillRect(CGRectMake(0, 0, 8, 2), *UIColor::colorWithRed(1, 0, 0, 1));
    EXPECT_EQ(refused.size().width, 0);
    EXPECT_EQ(tooShort, std::vector<std::uint8_t>(16, 0x5A));
}

}  // namespace
