#pragma once

// Inside the UIKit library only: the process's side of the text metrics
// cache file. A run whose fonts and texts were all resolved and measured by
// an earlier process finds them here and never starts the text engine. The
// file lives in the device's "/User/Library/Caches/UIKit" (or, without a
// device, $XDG_CACHE_HOME/dayvane); it is read once, when first needed, used
// only while what it was made of is unchanged, and written whole at exit
// when this process learnt something new. A damaged, foreign or outdated
// file is ignored with one log line and made anew. Any thread.

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <uikit/private/TextMetricsCacheFile.h>

class TextMetricsCache {
public:
    static constexpr std::string_view kFolderDevicePath = "/User/Library/Caches/UIKit";
    static constexpr std::string_view kFileName = "TextMetrics.cache";
    // Sizes kept beyond those this process used; the rest are dropped when written.
    static constexpr std::size_t kMaxSizes = 16384;

    // Never destroyed: it is written at exit.
    static TextMetricsCache& shared();

    // What the engine's results depend on, as it was when the engine
    // started (its configuration, libraries, tables) and when it first used
    // a font file: told by the engine before it gives any result from them.
    void engineStarted(std::vector<TextMetricsCacheFile::FileIdentity> files);
    void engineUsedFile(const std::string& path);

    std::optional<TextMetricsCacheFile::Font> font(std::string_view key);
    void rememberFont(std::string_view key, const TextMetricsCacheFile::Font& font);
    std::optional<CGSize> size(std::string_view description, std::string_view text);
    void rememberSize(std::string_view description, std::string_view text, CGSize size);

    // Writes the file when something new was learnt; at exit.
    void save();

    // The process's surroundings that the engine's results depend on.
    static std::string currentContext();

    ~TextMetricsCache() = delete;

private:
    TextMetricsCache() = default;
    void loadLocked();
    std::optional<std::filesystem::path> locationLocked();

    std::mutex mutex_;
    bool loaded_ = false;
    bool dirty_ = false;
    bool exitHookSet_ = false;
    std::optional<std::filesystem::path> path_;
    TextMetricsCacheFile::Contents contents_;
    // The entries read were made of these; entries learnt now of the engine's.
    std::vector<TextMetricsCacheFile::FileIdentity> readFiles_;
    std::vector<TextMetricsCacheFile::FileIdentity> engineFiles_;
    std::set<std::string, std::less<>> learntFonts_;
    std::set<std::string, std::less<>> learntSizes_;
    std::set<std::string, std::less<>> usedSizes_;
};
