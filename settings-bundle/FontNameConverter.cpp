/*
 * Keeps the font pairs in one constant table and answers lookups between display name and font
 * name. The first call of instance() copies the table into two vectors in the same order; a lookup
 * then searches one vector and uses the index found in the other. The font list relies on the same
 * shared index, so both vectors must stay equally long and in step. The pointer to the instance is
 * read and set under the class object's lock.
 */
#include "settings-bundle/FontNameConverter.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include <runtime/ObjcClassRegistrar.h>
#include <runtime/ObjcRuntime.h>
#include <runtime/ObjcSync.h>

namespace dayvane {

namespace {

const ObjcClassRegistrar registrar(FontNameConverter::className, "");

// One pair of the table. Both views point at string literals, so they stay valid for the life of
// the process.
struct FontPair {
    std::string_view formatted;
    std::string_view fontName;
};

// Ascending by display name. Row 45's family lacks the "MS" of its
// neighbours: that is the name the device knows it by.
constexpr std::array<FontPair, 52> kFonts{{
    {"American Typewriter", "AmericanTypewriter"},
    {"American Typewriter Bold", "AmericanTypewriter-Bold"},
    {"AppleGothic", "AppleGothic"},
    {"Arial", "ArialMT"},
    {"Arial Bold", "Arial-BoldMT"},
    {"Arial BoldItalic", "Arial-BoldItalicMT"},
    {"Arial Italic", "Arial-ItalicMT"},
    {"Arial Rounded MT Bold", "ArialRoundedMTBold"},
    {"Arial Unicode MS", "ArialUnicodeMS"},
    {"Courier", "Courier"},
    {"Courier Bold", "Courier-Bold"},
    {"Courier BoldOblique", "Courier-BoldOblique"},
    {"Courier New", "CourierNewPSMT"},
    {"Courier New Bold", "CourierNewPS-BoldMT"},
    {"Courier New BoldItalic", "CourierNewPS-BoldItalicMT"},
    {"Courier New Italic", "CourierNewPS-ItalicMT"},
    {"Courier Oblique", "Courier-Oblique"},
    {"DB LCD Temp Black", "DBLCDTempBlack"},
    {"Georgia", "Georgia"},
    {"Georgia Bold", "Georgia-Bold"},
    {"Georgia BoldItalic", "Georgia-BoldItalic"},
    {"Georgia Italic", "Georgia-Italic"},
    {"Helvetica", "Helvetica"},
    {"Helvetica Bold", "Helvetica-Bold"},
    {"Helvetica BoldOblique", "Helvetica-BoldOblique"},
    {"Helvetica Neue", "HelveticaNeue"},
    {"Helvetica Neue Bold", "HelveticaNeue-Bold"},
    {"Helvetica Oblique", "Helvetica-Oblique"},
    {"Hiragino Kaku Gothic ProN W3", "HiraKakuProN-W3"},
    {"Hiragino Kaku Gothic ProN W6", "HiraKakuProN-W6"},
    {"Marker Felt Thin", "MarkerFelt-Thin"},
    {"STHeiti J Light", "STHeitiJ-Light"},
    {"STHeiti J Medium", "STHeitiJ-Medium"},
    {"STHeiti K Light", "STHeitiK-Light"},
    {"STHeiti K Medium", "STHeitiK-Medium"},
    {"STHeiti SC Light", "STHeitiSC-Light"},
    {"STHeiti SC Medium", "STHeitiSC-Medium"},
    {"STHeiti TC Light", "STHeitiTC-Light"},
    {"STHeiti TC Medium", "STHeitiTC-Medium"},
    {"Times New Roman", "TimesNewRomanPSMT"},
    {"Times New Roman Bold", "TimesNewRomanPS-BoldMT"},
    {"Times New Roman BoldItalic", "TimesNewRomanPS-BoldItalicMT"},
    {"Times New Roman Italic", "TimesNewRomanPS-ItalicMT"},
    {"Trebuchet", "TrebuchetMS"},
    {"Trebuchet Bold", "TrebuchetMS-Bold"},
    {"Trebuchet BoldItalic", "Trebuchet-BoldItalic"},
    {"Trebuchet Italic", "TrebuchetMS-Italic"},
    {"Verdana", "Verdana"},
    {"Verdana Bold", "Verdana-Bold"},
    {"Verdana BoldItalic", "Verdana-BoldItalic"},
    {"Verdana Italic", "Verdana-Italic"},
    {"Zapfino", "Zapfino"},
}};

// Entry `index` of `to` for the first entry of `from` equal to `name`.
std::optional<std::string> lookUp(const std::vector<std::string>& from, const std::vector<std::string>& to,
                                  std::string_view name)
{
    // Compares whole names from the front, so case and spacing count. "Georgia Bold" is entry 19
    // of the display names, and entry 19 of the font names is "Georgia-Bold".
    auto found = std::find(from.begin(), from.end(), name);
    // For a miss this is the size of `from`, which the test below turns away. That test also
    // covers a `to` shorter than `from`, so the read stays within bounds.
    auto index = static_cast<std::size_t>(std::distance(from.begin(), found));
    if (found == from.end() || index >= to.size())
        return std::nullopt;
    return to[index];
}

}  // namespace

// Takes the lock on each call, also once the instance exists, so two threads that arrive first
// cannot both build one and a later caller sees a finished object.
FontNameConverter& FontNameConverter::instance()
{
    static FontNameConverter* slot = nullptr;
    // The class object's lock; the registrar made the class before any call.
    ObjcSynchronized lock(objc_getClass(className));
    if (!slot) {
        auto* made = new FontNameConverter;  // lives as long as the process
        // The slot is set from what init returns, so both lists are filled before the instance can
        // be reached through it. Should init throw, the slot stays null and the next call starts
        // again.
        slot = &made->init();
    }
    return *slot;
}

FontNameConverter& FontNameConverter::init()
{
    // Both lists are built aside and moved in at the end, so an allocation that fails halfway
    // leaves the members as they were, not with unequal lengths. A second call would give equal
    // contents but replace the strings that references into the old lists point at.
    std::vector<std::string> fontNames;
    std::vector<std::string> fonts;
    fontNames.reserve(kFonts.size());
    fonts.reserve(kFonts.size());
    for (const FontPair& pair : kFonts) {
        fontNames.emplace_back(pair.fontName);
        fonts.emplace_back(pair.formatted);
    }
    _fontNames = std::move(fontNames);
    _fonts = std::move(fonts);
    return *this;
}

std::optional<std::string> FontNameConverter::formattedFontName(std::string_view fontName) const
{
    return lookUp(_fontNames, _fonts, fontName);
}

std::optional<std::string> FontNameConverter::fontName(std::string_view formattedFontName) const
{
    return lookUp(_fonts, _fontNames, formattedFontName);
}

}  // namespace dayvane
