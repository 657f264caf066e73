#pragma once

#include <memory>
#include <string_view>

#include <coregraphics/CGGeometry.h>

class UIFont;

// The size of `text` drawn on one line in `font` (none: the system font at
// its standard size), measured by the same text layout that drawing uses,
// rounded up to whole points as the platform's measure is. A line break is
// measured as a character, not followed. Sizes are cached per font and text.
CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font);
