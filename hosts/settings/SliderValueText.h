#pragma once

#include <string>

// A slider's value as a step names it and the text shows it: the shortest
// decimal that reads back as the same single-precision value ("0.5", "1").
std::string sliderValueText(float value);
