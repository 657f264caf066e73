#pragma once

#include <string>
#include <string_view>

// A text in double quotes for a one-line message: line breaks, tabs and
// other control characters are written as escapes (\n, \t, \x1b), so a
// step or a name holding them can never split the line.
std::string quotedText(std::string_view text);
