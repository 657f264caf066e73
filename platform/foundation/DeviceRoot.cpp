/*
 * Maps device paths to real paths below one root folder or a mounted folder, and refuses those
 * that would leave it. A path is first split into components, with "." and ".." worked out as
 * text. resolve() then picks the root or the deepest mount, follows the links on the way to learn
 * where the path ends, and returns the plain join if that place is inside. The root and the mounts
 * are shared state under one reader-writer lock, and file system calls are made outside it.
 * DeviceRootGuard swaps that state for a scope.
 */
#include <foundation/DeviceRoot.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::shared_mutex stateMutex;
fs::path deviceRoot;  // guarded by stateMutex
std::vector<DeviceRoot::Mount> mountTable;  // guarded by stateMutex
// Atomic because it is read and written without stateMutex.
std::atomic<bool> messagesNameRealPaths = false;

// Links followed while checking one path; more means a loop.
constexpr int kMaxLinkHops = 40;

// The components of a device path after "." and ".."; none when ".." would
// climb above "/".
std::optional<std::vector<std::string>> deviceComponents(std::string_view devicePath)
{
    std::vector<std::string> components;
    std::size_t pos = 0;
    // "/a//b/../c" gives the parts "", "a", "", "b", "..", "c" and ends as [a, c]. Empty parts are
    // dropped, so a leading, doubled or trailing slash makes no difference, and a relative path
    // counts from "/".
    while (pos <= devicePath.size()) {
        std::size_t end = devicePath.find('/', pos);
        if (end == std::string_view::npos)
            end = devicePath.size();
        const std::string_view part = devicePath.substr(pos, end - pos);
        if (part == "..") {
            if (components.empty())
                return std::nullopt;
            components.pop_back();
        } else if (!part.empty() && part != ".") {
            components.emplace_back(part);
        }
        pos = end + 1;
    }
    return components;
}

std::string joinedDevicePath(const std::vector<std::string>& components)
{
    std::string path;
    for (const std::string& component : components)
        path += "/" + component;
    return path.empty() ? "/" : path;
}

// Compares whole components, so "/ab" does not lie under "/a". An empty prefix, from a mount at
// "/", matches any path.
bool startsWith(const std::vector<std::string>& components, const std::vector<std::string>& prefix)
{
    if (prefix.size() > components.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (components[i] != prefix[i])
            return false;
    }
    return true;
}

// Compares component by component, so "/root2" is not inside "/root", while a folder is inside
// itself. It looks at the text alone, so both paths must already be normalised and free of links.
bool isInside(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;  // a trailing separator of the folder
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

// Where `rest` below `base` really leads once every existing link on the way
// is followed (like realpath, but the path need not exist); none for a link
// loop.
std::optional<fs::path> followLinks(const fs::path& base, const std::vector<std::string>& rest)
{
    fs::path current = base;
    std::deque<std::string> pending(rest.begin(), rest.end());
    int hops = 0;
    // With base "/r", rest [a, b] and "/r/a" linking to "../x", pending becomes [.., x, b] while
    // current stays "/r". The walk goes on to "/", "/x" and "/x/b", which resolve() then finds to
    // be outside "/r".
    while (!pending.empty()) {
        const std::string component = pending.front();
        pending.pop_front();
        if (component.empty() || component == ".")
            continue;
        // Comes from a link's target, as device paths have lost theirs by now. Links up to here
        // are already followed, so the parent is the real one.
        if (component == "..") {
            current = current.parent_path();
            continue;
        }
        const fs::path next = current / component;
        struct stat status {};
        // lstat looks at the link itself, not its target. A component that does not exist is
        // simply appended, so a file yet to be created can be resolved too.
        if (::lstat(next.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            current = next;
            continue;
        }
        // The 40th link is still followed; the 41st ends the walk with none.
        if (++hops > kMaxLinkHops)
            return std::nullopt;
        std::error_code error;
        const fs::path target = fs::read_symlink(next, error);
        if (error)
            return std::nullopt;
        std::vector<std::string> parts;
        for (const fs::path& part : target.relative_path())
            parts.push_back(part.string());
        // The target's parts go in front, to be walked before what is left of the path.
        pending.insert(pending.begin(), parts.begin(), parts.end());
        // An absolute target starts at the machine's "/", not at the device root. A relative one
        // goes on from the folder that holds the link.
        if (target.is_absolute())
            current = "/";
    }
    return current;
}

// followLinks examines only the components below its base, so links in the base itself have to be
// resolved here first.
fs::path realFolderOf(const fs::path& folder)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(folder, error);
    return error ? folder.lexically_normal() : canonical;
}

}  // namespace

void DeviceRoot::setRoot(const fs::path& root)
{
    std::error_code error;
    // An empty root stays empty, as it stands for the machine's own paths. A relative root is
    // fixed against the current directory now, so a later change of directory does not move it.
    fs::path absolute = root.empty() ? fs::path() : fs::absolute(root, error).lexically_normal();
    if (error)
        absolute = root;
    std::unique_lock lock(stateMutex);
    deviceRoot = absolute;
}

fs::path DeviceRoot::root()
{
    std::shared_lock lock(stateMutex);
    return deviceRoot;
}

void DeviceRoot::mount(std::string_view devicePath, const fs::path& realFolder)
{
    const auto components = deviceComponents(devicePath);
    // A path that climbs above "/" is ignored without any report.
    if (!components)
        return;
    std::error_code error;
    fs::path absolute = fs::absolute(realFolder, error).lexically_normal();
    if (error)
        absolute = realFolder;
    // Stored in normalised form, so "/A//B/" and "/A/B" are the same mount and the comparison
    // below finds the earlier one.
    Mount entry{joinedDevicePath(*components), absolute};
    std::unique_lock lock(stateMutex);
    for (Mount& existing : mountTable) {
        if (existing.devicePath == entry.devicePath) {
            existing = std::move(entry);
            return;
        }
    }
    mountTable.push_back(std::move(entry));
}

void DeviceRoot::unmountAll()
{
    std::unique_lock lock(stateMutex);
    mountTable.clear();
}

std::vector<DeviceRoot::Mount> DeviceRoot::mounts()
{
    std::shared_lock lock(stateMutex);
    return mountTable;
}

std::optional<fs::path> DeviceRoot::resolve(std::string_view devicePath)
{
    const auto components = deviceComponents(devicePath);
    if (!components)
        return std::nullopt;

    fs::path base;
    bool mounted = false;
    std::size_t prefixLength = 0;
    {
        std::shared_lock lock(stateMutex);
        base = deviceRoot.empty() ? fs::path("/") : deviceRoot;
        // The deepest mount that holds the path wins.
        for (const Mount& entry : mountTable) {
            const auto prefix = deviceComponents(entry.devicePath);
            // With mounts at "/a" and "/a/b", the path "/a/b/c" takes the second: prefix length 2,
            // rest [c]. The test of `mounted` lets a mount at "/" win over the root, as its length
            // 0 is not greater than the initial 0.
            if (prefix && startsWith(*components, *prefix) && (!mounted || prefix->size() > prefixLength)) {
                base = entry.realFolder;
                prefixLength = prefix->size();
                mounted = true;
            }
        }
    }
    const std::vector<std::string> rest(components->begin() + static_cast<std::ptrdiff_t>(prefixLength),
                                        components->end());

    const fs::path realBase = realFolderOf(base);
    const std::optional<fs::path> destination = followLinks(realBase, rest);
    // Links may point elsewhere within the same base; a link loop is refused like a path that
    // leads outside.
    if (!destination || !isInside(destination->lexically_normal(), realBase))
        return std::nullopt;

    fs::path resolved = base;
    for (const std::string& component : rest)
        resolved /= component;
    return resolved;
}

std::string DeviceRoot::realPathText(std::string_view devicePath)
{
    if (std::optional<fs::path> real = resolve(devicePath))
        return real->string();
    const fs::path base = root();
    std::optional<std::string> normalized = normalizedPath(devicePath);
    if (base.empty() || !normalized)
        return std::string(devicePath);
    // relative_path drops the leading "/"; joined with an absolute path, `base` would be replaced
    // by it.
    const fs::path joined = base / fs::path(*normalized).relative_path();
    std::error_code error;
    fs::path followed = fs::weakly_canonical(joined, error);
    return (error ? joined : followed).string();
}

void DeviceRoot::setMessagesNameRealPaths(bool realPaths)
{
    messagesNameRealPaths = realPaths;
}

std::string DeviceRoot::pathForMessages(std::string_view devicePath)
{
    return messagesNameRealPaths ? realPathText(devicePath) : std::string(devicePath);
}

std::optional<std::string> DeviceRoot::normalizedPath(std::string_view devicePath)
{
    const auto components = deviceComponents(devicePath);
    if (!components)
        return std::nullopt;
    return joinedDevicePath(*components);
}

// The initialisers save the old root and mounts before the body changes them.
DeviceRootGuard::DeviceRootGuard(const fs::path& root)
    : previous_(DeviceRoot::root()), previousMounts_(DeviceRoot::mounts())
{
    DeviceRoot::unmountAll();
    DeviceRoot::setRoot(root);
}

DeviceRootGuard::~DeviceRootGuard()
{
    // Also drops the mounts made during the scope. Nested guards end in reverse order, so each one
    // puts back the state it found.
    DeviceRoot::unmountAll();
    for (const DeviceRoot::Mount& entry : previousMounts_)
        DeviceRoot::mount(entry.devicePath, entry.realFolder);
    DeviceRoot::setRoot(previous_);
}
