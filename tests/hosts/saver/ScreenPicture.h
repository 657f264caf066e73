#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Pixels of a screen or of a picture file, as 0xRRGGBB words (alpha left
// out: a window shows none), row by row from the top left.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    // A PNG file; none when it cannot be read.
    static std::optional<ScreenPicture> readPNG(const std::filesystem::path& path);
    bool writePNG(const std::filesystem::path& path) const;

    // Pixels that differ between the rows from `firstRow` down, of two
    // pictures of one size; every pixel when the sizes differ.
    static std::size_t differingPixels(const ScreenPicture& one, const ScreenPicture& other, int firstRow);
};
