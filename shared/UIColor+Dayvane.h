#pragma once

#include <memory>
#include <string_view>

#include <uikit/UIColor.h>

namespace dayvane {

// UIColor(Dayvane): a colour from hexadecimal text, "FF8000", "#ff8000",
// "0xFF8000" or "0X#FF8000", blanks and line breaks around it allowed.
// None when the text is not six digits long once its prefixes are dropped.
// A pair stops at its first character that is not a hexadecimal digit
// ("5G" reads as 5; "GG" as 0). Opaque.
std::shared_ptr<UIColor> colorWithHexString(std::string_view text);

// The colour's copy, made from its CGColor, so that a colour can key a map
// that keeps copies of its keys (the tinted-dot cache).
std::shared_ptr<UIColor> copyWithZone(const UIColor& color);

}  // namespace dayvane
