/*
 * Runs small images through the tinting code and compares the resulting pixels byte by byte.
 * imageOfPixels packs premultiplied, alpha-first bytes into an image, and pixelsOf converts a
 * tinted result back to the same layout. A table of one-pixel cases pins down the arithmetic;
 * further tests cover a real resource, a scaled image and inputs that give no result. The bitmap
 * context is also examined on its own, with nothing drawn into it.
 */
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <coregraphics/CGImage.h>
#include <foundation/DeviceRoot.h>
#include <shared/CreateARGBBitmapContext.h>
#include <shared/UIImage+ColorChanger.h>
#include <uikit/UIColor.h>
#include <uikit/UIImage.h>

namespace {

using Pixel = std::array<std::uint8_t, 4>;  // alpha, red, green, blue, premultiplied

// Pixels are given row by row from the first row, and there must be width * height of them,
// because the rows are packed without padding. Gives null if the image cannot be created.
std::shared_ptr<UIImage> imageOfPixels(std::size_t width, std::size_t height, const std::vector<Pixel>& pixels,
                                       CGFloat scale = 1)
{
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    for (const Pixel& p : pixels)
        bytes->insert(bytes->end(), p.begin(), p.end());
    CGImageRef image =
        CGImageCreate(width, height, width * 4, kCGImageAlphaPremultipliedFirst, CGColorSpaceCreateDeviceRGB(), bytes);
    return image ? UIImage::imageWithCGImage(image, scale) : nullptr;
}

// The pixels of an image as alpha, red, green, blue.
std::vector<Pixel> pixelsOf(const UIImage& image)
{
    // Converting first means the tinted image may use another byte order without changing what the
    // tests compare.
    CGImageRef argb = CGImageCreateCopyWithBitmapInfo(image.CGImage(), kCGImageAlphaPremultipliedFirst);
    std::vector<Pixel> pixels;
    // An empty result stands for a failed conversion, which is why BlendsOnePixel asserts the size
    // before it indexes.
    if (!argb)
        return pixels;
    for (std::size_t y = 0; y < argb->height; ++y) {
        // Rows may be padded, so each one starts at a multiple of bytesPerRow rather than of width
        // * 4.
        const std::uint8_t* row = argb->pixels->data() + y * argb->bytesPerRow;
        for (std::size_t x = 0; x < argb->width; ++x)
            pixels.push_back({row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]});
    }
    return pixels;
}

struct TintCase {
    const char* name;
    Pixel in;
    std::array<CGFloat, 3> tint;
    Pixel out;
};

void PrintTo(const TintCase& c, std::ostream* out)
{
    *out << c.name;
}

class ColorizeImageWithColorTest : public testing::TestWithParam<TintCase> {};

TEST_P(ColorizeImageWithColorTest, BlendsOnePixel)
{
    const TintCase& c = GetParam();
    auto image = imageOfPixels(1, 1, {c.in});
    ASSERT_NE(image, nullptr);
    auto tinted = dayvane::colorizeImageWithColor(*image, *UIColor::colorWithRed(c.tint[0], c.tint[1], c.tint[2], 1));
    ASSERT_NE(tinted, nullptr);
    std::vector<Pixel> pixels = pixelsOf(*tinted);
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0], c.out);
}

// The tint lightens dark pixels and leaves white alone: a channel c becomes 255 - (255 - c) / 255
// * k, where k is 255 * (1 - tint) truncated. In OpaqueGreyOnBlue, red has tint 0, so k = 255 and
// 100 stays 100; blue has tint 1, so k = 0 and the result is 255. The blend works on
// un-premultiplied colour, and alpha is multiplied in again afterwards: HalfTransparentBlack
// reaches red 255, stored as 128 under alpha 128.
INSTANTIATE_TEST_SUITE_P(
    Pixels, ColorizeImageWithColorTest,
    testing::Values(TintCase{"BlackTakesRed", {255, 0, 0, 0}, {1, 0, 0}, {255, 255, 0, 0}},
                    TintCase{"WhiteStaysWhite", {255, 255, 255, 255}, {1, 0, 0}, {255, 255, 255, 255}},
                    TintCase{"TransparentStaysTransparent", {0, 0, 0, 0}, {1, 0, 0}, {0, 0, 0, 0}},
                    // colour bytes under alpha 0 are not divided, and end as 0
                    TintCase{"TransparentLosesStrayColour", {0, 10, 20, 30}, {0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}},
                    // k = trunc(127.5) = 127, so black gets 255 - 127
                    TintCase{"HalfComponentTruncates", {255, 0, 0, 0}, {0.5f, 0.5f, 0.5f}, {255, 128, 128, 128}},
                    TintCase{"HalfTransparentBlack", {128, 0, 0, 0}, {1, 0, 0}, {128, 128, 0, 0}},
                    // 64 un-premultiplied by 128 is trunc(127.5) = 127;
                    // (255 - 128/255 * 127) * 128/255 = 96.25
                    TintCase{"GreyUnpremultipliedThenAgain", {128, 64, 64, 64}, {0.5f, 0.5f, 0.5f}, {128, 96, 96, 96}},
                    TintCase{"BlackTakesEachChannel", {255, 0, 0, 0}, {0, 1, 0}, {255, 0, 255, 0}},
                    TintCase{"OpaqueGreyOnBlue", {255, 100, 100, 100}, {0, 0, 1}, {255, 100, 100, 255}}),
    [](const testing::TestParamInfo<TintCase>& info) { return std::string(info.param.name); });

TEST(ColorizeImageWithColorTest, TintsTheDotResourceAndKeepsItsSize)
{
    DeviceRootGuard root("");
    auto dot = UIImage::imageWithContentsOfFile(DAYVANE_SOURCE_DIR "/resources/Dayvane/dot.png");
    ASSERT_NE(dot, nullptr);
    auto tinted = dayvane::colorizeImageWithColor(*dot, *UIColor::colorWithRed(0.25f, 0.75f, 1.0f, 1));
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->size(), dot->size());
    EXPECT_EQ(tinted->scale(), dot->scale());

    std::vector<Pixel> pixels = pixelsOf(*tinted);
    std::size_t width = CGImageGetWidth(tinted->CGImage());
    // The row is also taken as width / 2, so this is the centre only if the image is square.
    Pixel centre = pixels[width * (width / 2) + width / 2];
    // These are the values for an opaque black centre. For tint 0.25, k = trunc(191.25) = 191,
    // giving 255 - 191 = 64; for 0.75, k = trunc(63.75) = 63, giving 192; for 1, k = 0, giving
    // 255.
    EXPECT_EQ(centre, (Pixel{255, 64, 192, 255}));
    EXPECT_EQ(pixels[0], (Pixel{0, 0, 0, 0}));  // a corner lies outside the disc
}

TEST(ColorizeImageWithColorTest, TintsEveryPixelOfASharperImage)
{
    std::vector<Pixel> black(4 * 4, Pixel{255, 0, 0, 0});
    // At scale 2 the 4 by 4 pixels measure 2 by 2 points. Code that sized its bitmap in points
    // would not handle all 16 pixels.
    auto image = imageOfPixels(4, 4, black, 2);
    ASSERT_NE(image, nullptr);
    auto tinted = dayvane::colorizeImageWithColor(*image, *UIColor::colorWithRed(1, 0, 0, 1));
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->size(), CGSizeMake(2, 2));
    for (const Pixel& pixel : pixelsOf(*tinted))
        EXPECT_EQ(pixel, (Pixel{255, 255, 0, 0}));
}

TEST(ColorizeImageWithColorTest, GivesNoneWithoutABitmap)
{
    UIImage empty(nullptr, 1);
    EXPECT_EQ(dayvane::colorizeImageWithColor(empty, *UIColor::colorWithRed(1, 0, 0, 1)), nullptr);
}

TEST(CreateARGBBitmapContextTest, MakesAZeroedAlphaFirstBitmapOfThePixelSize)
{
    // The source bytes are all non-zero, so the zeros expected below show that the new bitmap
    // takes only the size from the image, not its content.
    auto image = imageOfPixels(3, 2, std::vector<Pixel>(6, Pixel{255, 1, 2, 3}));
    ASSERT_NE(image, nullptr);
    auto bitmap = dayvane::CreateARGBBitmapContext(image->CGImage());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(CGBitmapContextGetWidth(bitmap->context()), 3u);
    EXPECT_EQ(CGBitmapContextGetHeight(bitmap->context()), 2u);
    // Three pixels of four bytes with no padding, so the two rows make up the 24 bytes checked
    // below.
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(bitmap->context()), 12u);
    EXPECT_EQ(CGBitmapContextGetBitmapInfo(bitmap->context()), CGBitmapInfo{kCGImageAlphaPremultipliedFirst});
    // The context draws straight into the memory that data() exposes, so pixels can be read and
    // changed there without a copy.
    EXPECT_EQ(CGBitmapContextGetData(bitmap->context()), bitmap->data());
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(bitmap->data()[i], 0) << i;
}

TEST(CreateARGBBitmapContextTest, GivesNoneForNoImageOrOneTooWideToDraw)
{
    EXPECT_EQ(dayvane::CreateARGBBitmapContext(nullptr), nullptr);
    // One row of 40000 pixels takes just 160000 bytes, so it is the width that is refused, not the
    // amount of memory. The image itself can still be created.
    auto wide = imageOfPixels(40000, 1, std::vector<Pixel>(40000, Pixel{255, 0, 0, 0}));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(dayvane::CreateARGBBitmapContext(wide->CGImage()), nullptr);
    // The tint passes the missing bitmap on as a null result.
    EXPECT_EQ(dayvane::colorizeImageWithColor(*wide, *UIColor::colorWithRed(1, 0, 0, 1)), nullptr);
}

}  // namespace
