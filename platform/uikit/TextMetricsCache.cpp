/*
 * Keeps font metrics and text sizes across processes, so that they need not be measured again. The
 * first lookup or remembered value loads the file, whose entries are accepted only if the
 * environment and the listed font files are unchanged; new results go into the same maps and mark
 * the cache dirty. An exit hook calls save, which merges old and new entries and writes them. A
 * mutex guards the shared state, and the methods ending in Locked expect it to be held.
 */
#include <uikit/private/TextMetricsCache.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include <foundation/AtomicFileWriter.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>

namespace {

// What changes which configuration fontconfig reads, which fonts it finds
// and how pango picks and shapes them.
constexpr const char* kContextVariables[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",       "HOME",     "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",   "XDG_DATA_DIRS",   "XDG_CACHE_HOME",     "LANG",          "LANGUAGE", "LC_ALL",
    "LC_CTYPE",        "PANGO_LANGUAGE",  "PANGOCAIRO_BACKEND", "PANGO_RC_FILE",
};

// The zero byte keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise share a
// key.
std::string sizeKey(std::string_view description, std::string_view text)
{
    std::string key(description);
    key += '\0';
    key += text;
    return key;
}

void saveAtExit()
{
    TextMetricsCache::shared().save();
}

}  // namespace

TextMetricsCache& TextMetricsCache::shared()
{
    // Never deleted, so the exit hook can still use it whatever the order in which static objects
    // are destroyed.
    static TextMetricsCache* cache = new TextMetricsCache();
    return *cache;
}

// Builds a text that load compares as a whole with the one in the file; a difference in any of
// these settings drops the stored entries.
std::string TextMetricsCache::currentContext()
{
    std::string context = "text metrics\n";
    for (const char* name : kContextVariables) {
        context += name;
        // An unset variable leaves just its name and an empty one leaves "NAME=", so the two count
        // as different.
        if (const char* value = std::getenv(name)) {
            context += '=';
            context += value;
        }
        context += '\n';
    }
    // A null locale only asks for the current setting and changes nothing.
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    context += "locale=";
    context += locale ? locale : "";
    return context;
}

// With a device root set, the file lives inside it, and there is no fallback if the folder cannot
// be resolved. Otherwise XDG_CACHE_HOME must be an absolute path. Without a location the cache
// works in memory only.
std::optional<std::filesystem::path> TextMetricsCache::locationLocked()
{
    if (!DeviceRoot::root().empty()) {
        std::optional<std::filesystem::path> folder = DeviceRoot::resolve(kFolderDevicePath);
        if (!folder)
            return std::nullopt;
        return *folder / kFileName;
    }
    const char* home = std::getenv("XDG_CACHE_HOME");
    if (!home || home[0] != '/')
        return std::nullopt;
    return std::filesystem::path(home) / "dayvane" / kFileName;
}

void TextMetricsCache::loadLocked()
{
    // Set before anything can fail, so a missing or bad file is not tried again at every lookup.
    loaded_ = true;
    contents_ = {};
    contents_.context = currentContext();
    readFiles_.clear();
    path_ = locationLocked();
    if (!path_)
        return;
    // The flag keeps a repeated load from registering the hook twice.
    if (!exitHookSet_) {
        exitHookSet_ = true;
        std::atexit(saveAtExit);
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(*path_, error);
    if (error)
        return;  // none yet
    std::string problem;
    std::optional<TextMetricsCacheFile::Contents> read;
    // Checked before reading, so that an oversized file is never pulled into memory.
    if (size > TextMetricsCacheFile::kMaximumBytes) {
        problem = "it is too large";
    } else {
        std::ifstream in(*path_, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            problem = "it cannot be read";
        else
            read = TextMetricsCacheFile::decode(bytes, problem);
    }
    if (!read) {
        NSLog("UIFont: the text metrics cache %s is ignored and made anew: %s", path_->string(), problem);
        dirty_ = true;  // replaced even when nothing new is learnt
        return;
    }
    // Outdated by a change of fonts, configuration or libraries: made anew quietly.
    if (read->context != contents_.context || TextMetricsCacheFile::firstChangedFile(read->files))
        return;
    // Kept apart from engineFiles_: save compares the two lists to learn whether the entries read
    // here still hold.
    readFiles_ = std::move(read->files);
    contents_.fonts = std::move(read->fonts);
    contents_.sizes = std::move(read->sizes);
}

void TextMetricsCache::engineStarted(std::vector<TextMetricsCacheFile::FileIdentity> files)
{
    std::lock_guard lock(mutex_);
    engineFiles_ = std::move(files);
}

// Adds a file the engine turned to after its start. A path already listed keeps the identity
// recorded first.
void TextMetricsCache::engineUsedFile(const std::string& path)
{
    std::lock_guard lock(mutex_);
    auto same = [&](const TextMetricsCacheFile::FileIdentity& file) { return file.path == path; };
    if (std::none_of(engineFiles_.begin(), engineFiles_.end(), same))
        engineFiles_.push_back(TextMetricsCacheFile::identityOf(path));
}

std::optional<TextMetricsCacheFile::Font> TextMetricsCache::font(std::string_view key)
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        loadLocked();
    auto found = contents_.fonts.find(key);
    if (found == contents_.fonts.end())
        return std::nullopt;
    return found->second;
}

void TextMetricsCache::rememberFont(std::string_view key, const TextMetricsCacheFile::Font& font)
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        loadLocked();
    contents_.fonts.insert_or_assign(std::string(key), font);
    // Marks the entry as made by this process; save can then keep it even when the entries read
    // from the file must go.
    learntFonts_.emplace(key);
    dirty_ = true;
}

std::optional<CGSize> TextMetricsCache::size(std::string_view description, std::string_view text)
{
    std::string key = sizeKey(description, text);
    std::lock_guard lock(mutex_);
    if (!loaded_)
        loadLocked();
    auto found = contents_.sizes.find(key);
    if (found == contents_.sizes.end())
        return std::nullopt;
    // Notes that this run needed the entry, so save can prefer it when there are too many. The set
    // is bounded, so a trimmed file holds at most kMaxSizes sizes.
    if (usedSizes_.size() < kMaxSizes)
        usedSizes_.insert(std::move(key));
    return found->second;
}

void TextMetricsCache::rememberSize(std::string_view description, std::string_view text, CGSize size)
{
    std::string key = sizeKey(description, text);
    std::lock_guard lock(mutex_);
    if (!loaded_)
        loadLocked();
    // Memory may hold twice what a trimmed file keeps, which leaves room for new sizes beside a
    // full set of loaded ones.
    if (contents_.sizes.size() >= 2 * kMaxSizes)
        return;  // a long-running host measuring ever new texts keeps what it has
    contents_.sizes.insert_or_assign(key, size);
    learntSizes_.insert(key);
    if (usedSizes_.size() < kMaxSizes)
        usedSizes_.insert(std::move(key));
    dirty_ = true;
}

void TextMetricsCache::save()
{
    std::lock_guard lock(mutex_);
    if (!dirty_ || !path_)
        return;
    // Cleared before the write, so a failed write is not repeated until something new is learnt.
    dirty_ = false;
    TextMetricsCacheFile::Contents out;
    out.context = contents_.context;
    out.files = engineFiles_;
    // Entries read earlier stay only while the files they were made of are
    // as the engine found them.
    bool earlierStillHold = true;
    // An earlier file that the engine did not report this time is carried over, so the next load
    // still checks it. One reported with another identity makes all the earlier entries invalid.
    for (const TextMetricsCacheFile::FileIdentity& file : readFiles_) {
        auto same = [&](const TextMetricsCacheFile::FileIdentity& other) { return other.path == file.path; };
        auto found = std::find_if(engineFiles_.begin(), engineFiles_.end(), same);
        if (found == engineFiles_.end())
            out.files.push_back(file);
        else if (*found != file)
            earlierStillHold = false;
    }
    // Starts the file list afresh, without the carried-over files, and writes just what this
    // process learnt. Every learnt key was also put into contents_, so at() finds it.
    if (!earlierStillHold) {
        out.files = engineFiles_;
        for (const std::string& key : learntFonts_)
            out.fonts.insert_or_assign(key, contents_.fonts.at(key));
        for (const std::string& key : learntSizes_)
            out.sizes.insert_or_assign(key, contents_.sizes.at(key));
    } else {
        out.fonts = contents_.fonts;
        if (contents_.sizes.size() <= kMaxSizes) {
            out.sizes = contents_.sizes;
        } else {
            // Too many sizes for the file: only those asked for or learnt in this run are kept.
            for (const std::string& key : usedSizes_)
                out.sizes.insert_or_assign(key, contents_.sizes.at(key));
        }
    }
    std::error_code error;
    std::filesystem::create_directories(path_->parent_path(), error);
    // A cache that cannot be written costs the next process time, nothing else.
    AtomicFileWriter::write(*path_, TextMetricsCacheFile::encode(out), AtomicFileWriter::ExistingPermissions::Keep,
                            std::filesystem::perms(0644), AtomicFileWriter::Durability::Cache);
}
