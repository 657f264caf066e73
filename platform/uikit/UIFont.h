#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <coregraphics/CGGeometry.h>

// A font at a size. fontWithName resolves a platform font name (a PostScript
// name such as "Helvetica-Bold") among the installed fonts: the font with
// that PostScript name, else the free font that the substitution table
// (fontsubstitutions.plist beside this library's sources, installed with it)
// names for it, drawn emboldened where the table says so; none when there is
// neither, and for a size that is not above 0 and at most 4096 points. Names are case-sensitive. Resolutions and
// fonts are cached; the same name and size give the same object. Immutable;
// shared; callable from any thread.
class UIFont {
public:
    static std::shared_ptr<UIFont> fontWithName(std::string_view name, CGFloat size);
    // "Helvetica" (and "Helvetica-Bold"), else the machine's sans-serif
    // font under that name: never none while any font is installed. A size
    // that is no size gives the standard size.
    static std::shared_ptr<UIFont> systemFontOfSize(CGFloat size);
    static std::shared_ptr<UIFont> boldSystemFontOfSize(CGFloat size);
    static CGFloat systemFontSize() { return 14; }

    const std::string& fontName() const { return name_; }  // the name asked for
    CGFloat pointSize() const { return size_; }
    CGFloat ascender() const { return ascender_; }  // above the baseline, positive
    CGFloat descender() const { return descender_; }  // below the baseline, negative or zero
    CGFloat lineHeight() const { return ascender_ - descender_; }

    // What the text layer draws with: a pango font description ("Nimbus Sans Bold 17px").
    const std::string& resolvedDescription() const { return description_; }
    // The installed family and style that the name resolved to ("Nimbus Sans", "Bold").
    const std::string& resolvedFamily() const { return family_; }
    const std::string& resolvedStyle() const { return style_; }

    UIFont(std::string name, CGFloat size, std::string family, std::string style, std::string description,
           CGFloat ascender, CGFloat descender);

private:
    std::string name_;
    CGFloat size_;
    std::string family_;
    std::string style_;
    std::string description_;
    CGFloat ascender_;
    CGFloat descender_;
};
