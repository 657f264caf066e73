/*
 * Feeds PNG data made in memory to CGImageCreateWithPNGData and checks the pixels, or the refusal
 * and its log line. encodePNG makes good files with libpng, and broken ones come from cutting or
 * damaging those. withClaimedSize rewrites the size in the header and mends its checksum, so that
 * the claimed size itself is what gets refused and the limits can be tried without huge files.
 */
#include <coregraphics/CGImage.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include <foundation/NSLog.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes rows of straight (not premultiplied) red, green, blue, alpha.
std::string encodePNG(std::uint32_t width, std::uint32_t height, const Bytes& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no target memory libpng only works out the size it needs; the second call writes, and
    // `size` then tells how much. A row stride of 0 means tightly packed rows.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

// The checksum PNG puts after each chunk, worked out bit by bit. `0u - (crc & 1)` is all ones when
// the low bit is set and zero otherwise, so the polynomial is mixed in only then.
std::uint32_t crc32(const std::string& bytes, std::size_t from, std::size_t length)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = from; i < from + length; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A well-formed header (with a right checksum) that claims another size.
std::string withClaimedSize(std::string png, std::uint32_t width, std::uint32_t height)
{
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height.
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right after them at 12 + 17 = 29. It comes last because it covers the new sizes.
    putBigEndian(png, 29, crc32(png, 12, 17));
    return png;
}

// Converts to alpha, red, green, blue first, so the expected bytes are the same whatever the
// host's byte order.
Bytes hostPixel(const CGImageRef& image, std::size_t x, std::size_t y)
{
    CGImageRef argb = CGImageCreateCopyWithBitmapInfo(image, kCGImageAlphaPremultipliedFirst);
    auto begin = argb->pixels->begin() + static_cast<std::ptrdiff_t>(y * argb->bytesPerRow + x * 4);
    return Bytes(begin, begin + 4);
}

}  // namespace

TEST(CGImagePNG, DecodesIntoPremultipliedPixelsTopRowFirst)
{
    // Opaque red, half-transparent white; fully transparent green, opaque blue.
    std::string png = encodePNG(2, 2, {255, 0, 0, 255, 255, 255, 255, 128, 0, 255, 0, 0, 0, 0, 255, 255});
    CGImageRef image = CGImageCreateWithPNGData(png, "test.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(CGImageGetWidth(image), 2u);
    EXPECT_EQ(CGImageGetHeight(image), 2u);
    EXPECT_EQ(CGImageGetBitmapInfo(image), kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);

    EXPECT_EQ(hostPixel(image, 0, 0), (Bytes{255, 255, 0, 0}));
    // White at alpha 128 premultiplies to 255 * 128 / 255 = 128 in each colour. The transparent
    // green below loses its colour altogether, as 255 * 0 is 0.
    EXPECT_EQ(hostPixel(image, 1, 0), (Bytes{128, 128, 128, 128}));
    EXPECT_EQ(hostPixel(image, 0, 1), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(hostPixel(image, 1, 1), (Bytes{255, 0, 0, 255}));
}

TEST(CGImagePNG, BrokenDataGivesNoneAndSaysWhy)
{
    std::string good = encodePNG(4, 4, Bytes(64, 200));
    std::string badChecksum = good;
    // The file ends with the data chunk's 4-byte checksum and a 12-byte IEND chunk, 16 bytes
    // together, so this byte lies in the data, 4 bytes before that checksum.
    badChecksum[good.size() - 20] ^= 0x55;  // inside the image data
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a and some more bytes"},
        {"signature only", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the data", good.substr(0, good.size() / 2)},
        {"data damaged", badChecksum},
        {"zero width", withClaimedSize(good, 0, 4)},
    };
    for (const auto& [what, bytes] : cases) {
        LogCapture log;
        EXPECT_FALSE(CGImageCreateWithPNGData(bytes, "broken.png")) << what;
        EXPECT_TRUE(log.contains("broken.png")) << what;
    }
}

TEST(CGImagePNG, HugePicturesAreRefusedBeforeDecoding)
{
    std::string small = encodePNG(1, 1, {0, 0, 0, 255});
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {100000, 100000},
        {kCGImageMaxSide + 1, 1},
        {1, kCGImageMaxSide + 1},
        {kCGImageMaxSide, kCGImageMaxSide},  // each side fits, the area does not
    };
    // The data still holds a single pixel and only the header claims more. The log text tells this
    // refusal from one for missing data.
    for (auto [width, height] : sizes) {
        LogCapture log;
        EXPECT_FALSE(CGImageCreateWithPNGData(withClaimedSize(small, width, height), "huge.png"))
            << width << " x " << height;
        EXPECT_TRUE(log.contains("over the limit")) << width << " x " << height;
    }
}
