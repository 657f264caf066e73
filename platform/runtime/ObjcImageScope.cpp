/*
 * Links the open scopes of each thread into a stack through outer_.
 */
#include <runtime/ObjcImageScope.h>

#include <utility>

namespace {
thread_local ObjcImageScope* innermostScope = nullptr;
}

ObjcImageScope::ObjcImageScope(std::string imageName) : imageName_(std::move(imageName)), outer_(innermostScope)
{
    innermostScope = this;
}

ObjcImageScope::~ObjcImageScope()
{
    // Correct only if scopes close in reverse order on their own thread.
    innermostScope = outer_;
}

std::string ObjcImageScope::currentImageName()
{
    return innermostScope ? innermostScope->imageName_ : std::string();
}
