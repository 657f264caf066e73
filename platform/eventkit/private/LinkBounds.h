#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace eventkit_detail {

// Where the links met below a calendar source may lead: inside the device,
// as the device root checks it; or, below a link the person put in a
// calendar folder to calendars of their own, inside what that link leads to.
class LinkBounds {
public:
    static LinkBounds device() { return LinkBounds(); }
    // `target`: where the person's link leads, resolved.
    static LinkBounds within(std::filesystem::path target);

    // Whether the link at `devicePath` (real path `realPath`) leads inside.
    bool allows(const std::string& devicePath, const std::filesystem::path& realPath) const;

    friend bool operator==(const LinkBounds& a, const LinkBounds& b) { return a.target_ == b.target_; }

private:
    std::optional<std::filesystem::path> target_;
};

// Where the link at `path` leads, resolved to the end; none for a loop, a
// link to nothing, or one that cannot be looked at. `problem` then says why.
std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& path, std::string& problem);

// The path a link names, through a chain of links, up to the first that is
// no link or is not there; none for a loop.
std::optional<std::filesystem::path> linkDestination(const std::filesystem::path& link);

}  // namespace eventkit_detail
