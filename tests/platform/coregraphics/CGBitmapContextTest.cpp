/*
 * Draws small images of known colours into bitmap contexts over plain byte buffers and reads the
 * bytes back, so that memory layout, orientation, scaling and row padding are checked to the byte.
 * A drawing test builds its source with imageFromARGB, draws it with CGContextDrawImage and
 * compares through pixelAt; other tests check what creation refuses and how images are copied. Two
 * directions of y meet here: drawing rectangles count y from the bottom, while pixelAt counts rows
 * from the top, as they lie in memory. A context draws straight into the buffer it was given, so
 * that buffer has to outlive the drawing.
 */
#include <coregraphics/CGContext.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr CGBitmapInfo kARGB = kCGImageAlphaPremultipliedFirst;
// The same alpha-first 32-bit pixel stored low byte first, so memory holds blue, green, red,
// alpha: what lies as 200, 10, 20, 30 in kARGB lies as 30, 20, 10, 200 here.
constexpr CGBitmapInfo kBGRA = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;

// An image from rows of bytes alpha, red, green, blue, the top row first.
CGImageRef imageFromARGB(std::size_t width, std::size_t height, Bytes bytes)
{
    // Rows are packed tightly at four bytes a pixel, so `bytes` has to hold width * height * 4 of
    // them; with fewer, no image comes back.
    return CGImageCreate(width, height, width * 4, kARGB, CGColorSpaceCreateDeviceRGB(),
                         std::make_shared<const Bytes>(std::move(bytes)));
}

// The four bytes of one pixel in memory order, with y = 0 the first row of the buffer. bytesPerRow
// is the real distance between rows, padding included; x and y have to lie inside the buffer.
Bytes pixelAt(const Bytes& buffer, std::size_t bytesPerRow, std::size_t x, std::size_t y)
{
    auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(y * bytesPerRow + x * 4);
    return Bytes(begin, begin + 4);
}

// Written as alpha, red, green, blue, so a buffer in the kBGRA layout needs expected bytes of its
// own.
const Bytes kRed = {255, 255, 0, 0};
const Bytes kGreen = {255, 0, 255, 0};
const Bytes kBlue = {255, 0, 0, 255};
const Bytes kNothing = {0, 0, 0, 0};

}  // namespace

TEST(CGBitmapContext, KeepsAlphaRedGreenBlueInMemoryAndDrawsUpright)
{
    // Two columns, two rows: red, green on top; blue, half-transparent grey below.
    CGImageRef image = imageFromARGB(2, 2, {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 64, 64, 64});
    ASSERT_TRUE(image);
    Bytes buffer(2 * 4 * 2, 0);
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 2, 2, 8, 8, CGColorSpaceCreateDeviceRGB(), kARGB);
    ASSERT_TRUE(context);
    // The context works on the caller's memory and not on a copy, which is why the checks below
    // can read `buffer`.
    EXPECT_EQ(CGBitmapContextGetData(context), buffer.data());

    CGContextDrawImage(context, CGRectMake(0, 0, 2, 2), image);

    EXPECT_EQ(pixelAt(buffer, 8, 0, 0), kRed);
    EXPECT_EQ(pixelAt(buffer, 8, 1, 0), kGreen);
    EXPECT_EQ(pixelAt(buffer, 8, 0, 1), kBlue);
    // Over an empty bitmap a premultiplied pixel is copied exactly.
    EXPECT_EQ(pixelAt(buffer, 8, 1, 1), (Bytes{128, 64, 64, 64}));
}

// In a bitmap three rows high, the rectangle at y = 0 covers the last row in memory: row 3 - 1 - 0
// = 2, at byte 2 * 4 = 8.
TEST(CGBitmapContext, RectanglesCountFromTheBottomLeft)
{
    CGImageRef green = imageFromARGB(1, 1, kGreen);
    Bytes buffer(1 * 4 * 3, 0);
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 1, 3, 8, 4, CGColorSpaceCreateDeviceRGB(), kARGB);
    ASSERT_TRUE(context);

    CGContextDrawImage(context, CGRectMake(0, 0, 1, 1), green);

    EXPECT_EQ(pixelAt(buffer, 4, 0, 2), kGreen);  // the bottom row
    EXPECT_EQ(pixelAt(buffer, 4, 0, 1), kNothing);
    EXPECT_EQ(pixelAt(buffer, 4, 0, 0), kNothing);
}

// One pixel spread over 4 x 4. Each target pixel has to be exactly blue, so the edges may not
// blend with the empty bitmap.
TEST(CGBitmapContext, ScalesAnImageIntoTheRectangle)
{
    CGImageRef blue = imageFromARGB(1, 1, kBlue);
    Bytes buffer(4 * 4 * 4, 0);
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 4, 4, 8, 16, CGColorSpaceCreateDeviceRGB(), kARGB);
    ASSERT_TRUE(context);

    CGContextDrawImage(context, CGRectMake(0, 0, 4, 4), blue);

    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(buffer, 16, x, y), kBlue) << x << "," << y;
}

TEST(CGBitmapContext, LeavesRowPaddingAloneInEveryLayout)
{
    CGImageRef image = imageFromARGB(2, 1, {255, 255, 0, 0, 255, 0, 0, 255});
    struct Case {
        CGBitmapInfo info;
        std::size_t bytesPerRow;
        Bytes firstPixel;
    };
    // Two pixels take 8 bytes, so rows of 9, 10 and 12 bytes leave 1, 2 and 4 bytes of padding.
    // With 9 and 10 the second row also starts at an offset that is not a multiple of four.
    const Case cases[] = {
        {kARGB, 9, kRed},  // rows not a multiple of 4
        {kARGB | kCGBitmapByteOrder32Big, 12, kRed},
        {kBGRA, 12, {0, 0, 255, 255}},  // blue, green, red, alpha
        {kBGRA, 10, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "info " << c.info << " row " << c.bytesPerRow);
        // 0xEE marks the padding. Only the 8 pixel bytes of each row are cleared afterwards, so a
        // write past them shows up.
        Bytes buffer(c.bytesPerRow * 2, 0xEE);
        std::fill(buffer.begin(), buffer.begin() + 8, 0);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(c.bytesPerRow),
                  buffer.begin() + static_cast<std::ptrdiff_t>(c.bytesPerRow) + 8, 0);
        CGContextRef context =
            CGBitmapContextCreate(buffer.data(), 2, 2, 8, c.bytesPerRow, CGColorSpaceCreateDeviceRGB(), c.info);
        ASSERT_TRUE(context);

        CGContextDrawImage(context, CGRectMake(0, 1, 2, 1), image);  // the top row

        EXPECT_EQ(pixelAt(buffer, c.bytesPerRow, 0, 0), c.firstPixel);
        EXPECT_EQ(pixelAt(buffer, c.bytesPerRow, 0, 1), kNothing);
        for (std::size_t row = 0; row < 2; ++row)
            for (std::size_t i = 8; i < c.bytesPerRow; ++i)
                EXPECT_EQ(buffer[row * c.bytesPerRow + i], 0xEE) << "padding byte " << i << " of row " << row;
    }
}

TEST(CGBitmapContext, RefusesWhatItCannotHold)
{
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    Bytes buffer(64, 0);
    struct Case {
        const char* what;
        std::size_t width, height, bits, bytesPerRow;
        CGColorSpaceRef space;
        CGBitmapInfo info;
    };
    // Each case breaks one rule of an otherwise valid request: 2 x 2, 8 bits, 8 bytes a row,
    // device RGB, kARGB. Where the row length is not the point it is made to fit: 16 bits a
    // component need 2 * 8 = 16 bytes, 40000 pixels need 160000.
    const Case cases[] = {
        {"16 bits a component", 2, 2, 16, 16, rgb, kARGB},
        {"alpha last", 2, 2, 8, 8, rgb, kCGImageAlphaPremultipliedLast},
        {"no alpha", 2, 2, 8, 8, rgb, kCGImageAlphaNoneSkipFirst},
        {"alpha not premultiplied", 2, 2, 8, 8, rgb, kCGImageAlphaFirst},
        {"float components", 2, 2, 8, 8, rgb, kARGB | (1u << 8)},
        {"16-bit byte order", 2, 2, 8, 8, rgb, kARGB | (1u << 12)},
        {"rows too short", 2, 2, 8, 7, rgb, kARGB},
        {"no width", 0, 2, 8, 8, rgb, kARGB},
        {"no height", 2, 0, 8, 8, rgb, kARGB},
        {"no colour space", 2, 2, 8, 8, nullptr, kARGB},
        {"wider than a surface", 40000, 1, 8, 160000, rgb, kARGB},
    };
    // The buffer has 64 bytes, far too few for the widest case, so a refusal has to come before
    // any pixel is touched.
    for (const Case& c : cases)
        EXPECT_FALSE(CGBitmapContextCreate(buffer.data(), c.width, c.height, c.bits, c.bytesPerRow, c.space, c.info))
            << c.what;
}

TEST(CGBitmapContext, WithoutABufferHasAZeroedOneOfItsOwn)
{
    CGContextRef context = CGBitmapContextCreate(nullptr, 3, 2, 8, 12, CGColorSpaceCreateDeviceRGB(), kARGB);
    ASSERT_TRUE(context);
    auto* data = static_cast<const std::uint8_t*>(CGBitmapContextGetData(context));
    ASSERT_NE(data, nullptr);
    // 12 bytes a row times 2 rows is 24. The memory belongs to the context, so it is read while
    // `context` is still held.
    EXPECT_EQ(Bytes(data, data + 24), Bytes(24, 0));
}

TEST(CGBitmapContext, ImageOfTheContextIsACopy)
{
    Bytes buffer = {255, 1, 2, 3};
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 1, 1, 8, 4, CGColorSpaceCreateDeviceRGB(), kARGB);
    CGImageRef image = CGBitmapContextCreateImage(context);
    ASSERT_TRUE(image);
    // Changed after the image was made: had the image shared the buffer, its red would read 99
    // instead of 1.
    buffer[1] = 99;

    EXPECT_EQ(CGImageGetWidth(image), 1u);
    EXPECT_EQ(CGImageGetHeight(image), 1u);
    EXPECT_EQ(CGImageGetBitmapInfo(image), kARGB);
    EXPECT_EQ(*image->pixels, (Bytes{255, 1, 2, 3}));
}

TEST(CGBitmapContext, DrawingNothingChangesNothing)
{
    CGImageRef red = imageFromARGB(1, 1, kRed);
    Bytes buffer(4, 0);
    CGContextRef context = CGBitmapContextCreate(buffer.data(), 1, 1, 8, 4, CGColorSpaceCreateDeviceRGB(), kARGB);
    // An empty rectangle, a NaN width, a missing image and a missing context each have to return
    // without drawing.
    CGContextDrawImage(context, CGRectMake(0, 0, 0, 1), red);
    CGContextDrawImage(context, CGRectMake(0, 0, NAN, 1), red);
    CGContextDrawImage(context, CGRectMake(0, 0, 1, 1), nullptr);
    CGContextDrawImage(nullptr, CGRectMake(0, 0, 1, 1), red);
    EXPECT_EQ(buffer, kNothing);
    // A negative size covers the same pixels as its standard form.
    CGContextDrawImage(context, CGRectMake(1, 1, -1, -1), red);
    // From (1, 1) with size (-1, -1) the rectangle spans 0 to 1 both ways, which is the bitmap's
    // one pixel.
    EXPECT_EQ(buffer, kRed);
}

TEST(CGImage, CopiesBetweenByteOrders)
{
    CGImageRef argb = imageFromARGB(1, 1, {200, 10, 20, 30});
    CGImageRef bgra = CGImageCreateCopyWithBitmapInfo(argb, kBGRA);
    ASSERT_TRUE(bgra);
    EXPECT_EQ(*bgra->pixels, (Bytes{30, 20, 10, 200}));
    // kARGB with no byte order and with 32Big describe the same memory layout, so the source
    // itself comes back and no new image is made. A target that is not premultiplied gives none.
    EXPECT_EQ(CGImageCreateCopyWithBitmapInfo(argb, kARGB | kCGBitmapByteOrder32Big), argb);
    EXPECT_FALSE(CGImageCreateCopyWithBitmapInfo(argb, kCGImageAlphaLast));
}

TEST(CGImage, RefusesPixelsThatDoNotFit)
{
    auto bytes = std::make_shared<const Bytes>(Bytes(8, 0));
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    // Eight bytes are exactly one row of two pixels. The refusals below depart from this good
    // call: two rows, for one, would need 16.
    EXPECT_TRUE(CGImageCreate(2, 1, 8, kARGB, rgb, bytes));
    EXPECT_FALSE(CGImageCreate(2, 2, 8, kARGB, rgb, bytes));  // too few bytes
    EXPECT_FALSE(CGImageCreate(2, 1, 4, kARGB, rgb, bytes));  // row too short
    EXPECT_FALSE(CGImageCreate(2, 1, 8, kARGB, nullptr, bytes));
    EXPECT_FALSE(CGImageCreate(2, 1, 8, kARGB, rgb, nullptr));
    // Here width * 4 does not fit in a size_t, so the checks have to notice the overflow and not
    // compare a wrapped product.
    EXPECT_FALSE(CGImageCreate(SIZE_MAX / 2, 2, SIZE_MAX / 2, kARGB, rgb, bytes));
    EXPECT_EQ(CGImageGetWidth(nullptr), 0u);
}
