/*
 * Checks that UIImage loads PNG files through device paths and wraps existing CGImages. The
 * fixture makes a temporary directory the device root, so a file written as "dot.png" is loaded as
 * "/dot.png". Pictures are produced by UIRenderContext, which ties these tests to its PNG output.
 * Sizes are in points, that is, pixels divided by the scale. A missing file gives null silently,
 * while an unreadable one gives null and one log line.
 */
#include <uikit/UIImage.h>

#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <uikit/UIColor.h>
#include <uikit/UIRenderContext.h>

#include "support/TemporaryDirectory.h"

namespace {

class UIImageFile : public testing::Test {
protected:
    // Writes a PNG of `width` x `height` pixels, red on the left half.
    void writePicture(const std::string& name, int width, int height)
    {
        UIRenderContext context(CGSizeMake(static_cast<CGFloat>(width), static_cast<CGFloat>(height)), 1);
        context.fillRect(CGRectMake(0, 0, static_cast<CGFloat>(width) / 2, static_cast<CGFloat>(height)),
                         *UIColor::colorWithRed(1, 0, 0, 1));
        // A failed ASSERT leaves just this helper, not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(context.writePNG((root_.path() / name).string()));
    }

    TemporaryDirectory root_;
    // Declared after root_ because it is initialised from its path; destruction runs in reverse,
    // so the guard ends before the directory does.
    DeviceRootGuard guard_{root_.path()};
};

}  // namespace

TEST_F(UIImageFile, LoadsAPNGWithItsSizeInPoints)
{
    writePicture("dot.png", 6, 4);
    auto image = UIImage::imageWithContentsOfFile("/dot.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(image->size(), CGSizeMake(6, 4));
    EXPECT_EQ(CGImageGetWidth(image->CGImage()), 6u);
    EXPECT_EQ(CGImageGetHeight(image->CGImage()), 4u);
}

TEST_F(UIImageFile, DoubleScaleFilesHaveTwoPixelsAPoint)
{
    writePicture("dot@2x.png", 6, 4);
    auto image = UIImage::imageWithContentsOfFile("/dot@2x.png");
    ASSERT_TRUE(image);
    // The "@2x" in the file name sets the scale, so 6 x 4 pixels become 3 x 2 points.
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), CGSizeMake(3, 2));
}

TEST_F(UIImageFile, NoneForAMissingFileWithoutALogLine)
{
    LogCapture log;
    EXPECT_FALSE(UIImage::imageWithContentsOfFile("/missing.png"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(UIImageFile, NoneForWhatIsNoPicture)
{
    // The eight signature bytes are right but no valid chunk follows, so a check of the signature
    // alone would accept this file.
    root_.write("broken.png", "\x89PNG\r\n\x1a\nnot really");
    root_.write("empty.png", "");
    std::filesystem::create_directories(root_.path() / "folder.png");
    for (const char* path : {"/broken.png", "/empty.png", "/folder.png"}) {
        LogCapture log;
        EXPECT_FALSE(UIImage::imageWithContentsOfFile(path)) << path;
        EXPECT_EQ(log.lines().size(), 1u) << path;
    }
}

TEST_F(UIImageFile, NoneForAPathLeavingTheDevice)
{
    TemporaryDirectory outside;
    UIRenderContext context(CGSizeMake(2, 2), 1);
    ASSERT_TRUE(context.writePNG((outside.path() / "secret.png").string()));
    // Climbs out of the device root and down into the other directory, which reaches a real
    // picture when the two share a parent.
    std::string escape = "/../" + outside.path().filename().string() + "/secret.png";
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(escape));
}

TEST(UIImage, WrapsAnImage)
{
    // Four bytes a pixel, 4 pixels a row, 2 rows: 32 bytes, with 16 to a row as passed below.
    auto pixels = std::make_shared<const std::vector<std::uint8_t>>(4 * 4 * 2, 0);
    CGImageRef image = CGImageCreate(4, 2, 16, kCGImageAlphaPremultipliedFirst, CGColorSpaceCreateDeviceRGB(), pixels);
    auto wrapped = UIImage::imageWithCGImage(image, 2);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->CGImage(), image);
    EXPECT_EQ(wrapped->size(), CGSizeMake(2, 1));
    // A scale of 0 cannot divide the pixel size and is taken as 1.
    EXPECT_EQ(UIImage::imageWithCGImage(image, 0)->scale(), 1);
    EXPECT_FALSE(UIImage::imageWithCGImage(nullptr));
}
