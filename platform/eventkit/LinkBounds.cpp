/*
 * Decides whether a path may be followed to where its links lead. Bounds made by within hold a
 * folder, and allows compares the fully resolved path with it; without a folder the answer rests
 * on DeviceRoot::resolve. linkDestination reads links one by one and can name a place that does
 * not exist, while linkTarget asks realpath and so needs the whole path to be there.
 */
#include <eventkit/private/LinkBounds.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include <foundation/DeviceRoot.h>

#include <eventkit/private/FileAccess.h>

namespace eventkit_detail {

namespace {

// Compares whole path elements, so /a/bc is not inside /a/b, while the folder itself counts as
// inside.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;  // a trailing separator
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

}  // namespace

LinkBounds LinkBounds::within(std::filesystem::path target)
{
    LinkBounds bounds;
    bounds.target_ = std::move(target);
    return bounds;
}

bool LinkBounds::allows(const std::string& devicePath, const std::filesystem::path& realPath) const
{
    if (!target_)
        return DeviceRoot::resolve(devicePath).has_value();
    std::string problem;
    const std::optional<std::filesystem::path> leads = linkTarget(realPath, problem);
    // A link to nothing leads nowhere outside; it is said so where it is met.
    return !leads || isInside(*leads, *target_);
}

std::optional<std::filesystem::path> linkDestination(const std::filesystem::path& link)
{
    // The bound ends a loop of links, which would otherwise go round for good; the result is then
    // empty.
    constexpr int kMostHops = 40;
    std::filesystem::path at = link;
    for (int hop = 0; hop < kMostHops; ++hop) {
        if (!isLink(at))
            return at;
        std::error_code error;
        const std::filesystem::path named = std::filesystem::read_symlink(at, error);
        if (error)
            return at;
        // A relative name counts from the folder of its link: ../c read from /a/b becomes /c.
        at = (named.is_absolute() ? named : at.parent_path() / named).lexically_normal();
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& path, std::string& problem)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return std::filesystem::path(resolved);
    problem = errno == ELOOP    ? std::string("is a loop of links; passed over")
              : errno == ENOENT ? std::string("links to nothing that is there")
                                : fmt::format("cannot be followed ({})", std::strerror(errno));
    return std::nullopt;
}

}  // namespace eventkit_detail
