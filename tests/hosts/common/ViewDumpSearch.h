#pragma once

#include <string>
#include <vector>

#include "JsonValue.h"

// Every view object of that class in a dump, depth first.
std::vector<const JsonValue*> viewsOfClass(const JsonValue& root, const std::string& className);
// The texts of every label in a dump, depth first.
std::vector<std::string> labelTexts(const JsonValue& root);
// Its frame, [x, y, width, height].
std::vector<double> frameOf(const JsonValue& view);
