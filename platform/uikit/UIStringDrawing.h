#pragma once

#include <memory>
#include <string_view>

#include <coregraphics/CGGeometry.h>

class UIFont;

// The size of `text` drawn on one line in `font` (none: the system font at
// its standard size), measured by the same text layout that drawing uses.
CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font);
