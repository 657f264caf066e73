/*
 * Finds views in a parsed dump by walking its nested "subviews" arrays. The pointers handed out
 * point into the caller's root, so that root must outlive them and stay unchanged.
 */
#include "ViewDumpSearch.h"

namespace {

void collect(const JsonValue& view, const std::string& className, std::vector<const JsonValue*>& found)
{
    if (view["class"].text() == className)
        found.push_back(&view);
    // A missing key reads as a null value with an empty array, so a view without subviews ends the
    // recursion here.
    for (const JsonValue& subview : view["subviews"].array())
        collect(subview, className, found);
}

}  // namespace

std::vector<const JsonValue*> viewsOfClass(const JsonValue& root, const std::string& className)
{
    std::vector<const JsonValue*> found;
    collect(root, className, found);
    return found;
}

std::vector<double> frameOf(const JsonValue& view)
{
    return view["frame"].numbers();
}

std::vector<std::string> labelTexts(const JsonValue& root)
{
    std::vector<std::string> texts;
    for (const JsonValue* label : viewsOfClass(root, "UILabel"))
        texts.push_back((*label)["text"].text());
    return texts;
}
