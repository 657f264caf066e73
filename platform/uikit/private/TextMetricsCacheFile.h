#pragma once

// Inside the UIKit library only: the bytes of the file that keeps resolved
// fonts and measured text sizes from one process to the next. What the
// entries were computed from (the font configuration's files and folders,
// the font caches, the substitution table, the text libraries, the fonts
// used) is listed with each file's identity; a reader uses the entries only
// while every listed file still has that identity and the process's
// surroundings (`context`) are the same. The bytes are checked whole before
// anything in them is used.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <coregraphics/CGGeometry.h>

class TextMetricsCacheFile {
public:
    static constexpr std::uint32_t kVersion = 1;
    // Far above what a cache of the most entries kept gives.
    static constexpr std::size_t kMaximumBytes = 16 * 1024 * 1024;

    struct Font {
        bool found = false;  // a name that resolves to no font is remembered too
        std::string family;
        std::string style;
        std::string description;
        CGFloat ascender = 0;
        CGFloat descender = 0;

        bool operator==(const Font&) const = default;
    };

    // A file as stat() saw it; `exists` false for one that was looked for
    // and missing (a user's configuration that may appear later).
    struct FileIdentity {
        std::string path;
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        std::int64_t changed = 0;  // nanoseconds

        bool operator==(const FileIdentity&) const = default;
    };

    struct Contents {
        std::string context;
        std::vector<FileIdentity> files;
        std::map<std::string, Font, std::less<>> fonts;
        std::map<std::string, CGSize, std::less<>> sizes;  // description, NUL, text
    };

    static std::string encode(const Contents& contents);
    // None with `problem` set for bytes that are not a whole, sound cache of this version.
    static std::optional<Contents> decode(std::string_view bytes, std::string& problem);

    static FileIdentity identityOf(const std::string& path);
    // The first listed file that is not as it was, none when all are.
    static std::optional<std::string> firstChangedFile(const std::vector<FileIdentity>& files);
};
