/*
 * Loads PNG files from device paths and wraps decoded images with a scale. A path is resolved,
 * checked for kind and size, read whole and decoded; both ways of making an image end in
 * imageWithCGImage, which settles the scale. A failure gives none.
 */
#include <uikit/UIImage.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>

namespace {

// A PNG file larger than this is refused before it is read.
constexpr std::uintmax_t kMaxFileBytes = 32 * 1024 * 1024;

// "name@2x.png" holds two pixels a point, as on the device.
CGFloat scaleOfFileName(const std::filesystem::path& path)
{
    std::string stem = path.stem().string();
    for (int scale = 2; scale <= 3; ++scale) {
        std::string suffix = "@" + std::to_string(scale) + "x";
        if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
            return static_cast<CGFloat>(scale);
    }
    return 1;
}

}  // namespace

UIImage::UIImage(CGImageRef image, CGFloat scale) : image_(std::move(image)), scale_(scale) {}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(std::string_view devicePath)
{
    std::optional<std::filesystem::path> path = DeviceRoot::resolve(devicePath);
    if (!path) {
        NSLog("UIImage: refusing the path %s, which leaves the device", devicePath);
        return nullptr;
    }
    // With an error code the file system calls report failure without throwing. A missing file is
    // an ordinary answer and is not logged.
    std::error_code error;
    auto status = std::filesystem::status(*path, error);
    if (!std::filesystem::exists(status))
        return nullptr;
    // Keeps directories and devices away from the size check and the read, which make sense only
    // for a regular file.
    if (!std::filesystem::is_regular_file(status)) {
        NSLog("UIImage: %s is not a file", devicePath);
        return nullptr;
    }
    std::uintmax_t size = std::filesystem::file_size(*path, error);
    if (error || size > kMaxFileBytes) {
        NSLog("UIImage: %s is larger than %d bytes", devicePath, kMaxFileBytes);
        return nullptr;
    }
    std::ifstream in(*path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        NSLog("UIImage: cannot read %s", devicePath);
        return nullptr;
    }
    // When decoding yields no image, imageWithCGImage passes the none on.
    return imageWithCGImage(CGImageCreateWithPNGData(bytes, devicePath), scaleOfFileName(*path));
}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(const CGImageRef& image, CGFloat scale)
{
    if (!image)
        return nullptr;
    // size() divides by the scale, so zero, negative and non-finite values are replaced here; the
    // constructor itself does not check.
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1;
    return std::make_shared<UIImage>(image, scale);
}

CGSize UIImage::size() const
{
    if (!image_)
        return CGSizeMake(0, 0);
    // Points, not pixels: 120 by 80 pixels at scale 2 measure 60 by 40.
    return CGSizeMake(static_cast<CGFloat>(image_->width) / scale_, static_cast<CGFloat>(image_->height) / scale_);
}
