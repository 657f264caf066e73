#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <coregraphics/CGGeometry.h>

class UIFont;

// The size of `text` drawn on one line in `font` (none: the system font at
// its standard size), measured by the same text layout that drawing uses,
// rounded up to whole points as the platform's measure is. A line break is
// measured as a character, not followed. Sizes are cached per font and text.
CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font);

// The text as one line shows it: each run of line breaks, tabs and other
// control characters (the blanks around it with it) reads as ", ", and at
// either end as nothing. A postal address written over three lines reads
// "Roadstar 16, 12764 Happyville, Denmark".
std::string singleLineText(std::string_view text);
