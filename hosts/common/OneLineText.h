#pragma once

#include <string>
#include <string_view>

// Texts for one-line messages: line breaks, tabs and other control
// characters are written as escapes (\n, \r, \t, \x1b), so that what a user
// gave (an option, a step, a name) can never split the line.
std::string oneLineText(std::string_view text);
// The same in double quotes.
std::string quotedText(std::string_view text);
