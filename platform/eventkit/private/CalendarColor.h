#pragma once

#include <optional>
#include <string_view>

#include <coregraphics/CGColor.h>

namespace eventkit_detail {

// Reads a calendar colour: "#RRGGBB", "#RRGGBBAA" or, where names are
// allowed, a CSS colour name ("darkorange"). None for anything else.
enum class ColorNames { Allowed, NotAllowed };
CGColorRef colorFromCalendarText(std::string_view text, ColorNames names);

// The colour of the calendar at `position` among the store's calendars
// when it names none itself.
CGColorRef paletteColor(std::size_t position);

}  // namespace eventkit_detail
