#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <runtime/LiveObjectCount.h>
#include <runtime/NSObject.h>

namespace dayvane {

// The fonts the settings offer: each display name ("Helvetica Neue Bold")
// paired with the platform font name that the preferences store
// ("HelveticaNeue-Bold"), in a fixed order that is also the font list's.
// The pairs follow no rule and are looked up, never derived.
//
// One instance for the process, made on the first `instance` call under
// the lock of the class object and never destroyed. Immutable once made, so
// any thread reads it without a lock.
class FontNameConverter : public NSObject {
public:
    static constexpr std::string_view className = "FontNameConverter";

    // The single instance; the caller does not own it.
    static FontNameConverter& instance();

    // Builds both lists; the instance is empty until then. Returns itself.
    FontNameConverter& init();

    // The display name paired with a font name, or none. Exact and
    // case-sensitive.
    std::optional<std::string> formattedFontName(std::string_view fontName) const;
    // The font name paired with a display name, or none. Exact and
    // case-sensitive.
    std::optional<std::string> fontName(std::string_view formattedFontName) const;

    // Display names and font names, in table order; entry i of one belongs
    // with entry i of the other.
    const std::vector<std::string>& formattedFontNames() const { return _fonts; }
    const std::vector<std::string>& fontNames() const { return _fontNames; }

private:
    std::vector<std::string> _fontNames;
    std::vector<std::string> _fonts;
    LiveObjectCount liveCount_{className};
};

}  // namespace dayvane
