/*
 * Writes a float with std::to_chars, which does not depend on the locale.
 */
#include "SliderValueText.h"

#include <charconv>

std::string sliderValueText(float value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
