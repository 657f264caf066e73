#pragma once

#include <string>

// Marks the image (bundle) being loaded on this thread: classes registered
// while a scope is open (by the load-time initialisers of the bundle's
// executable) are recorded as that image's. Scopes nest; the innermost wins.
//
// A library that is first loaded together with the bundle registers its
// classes inside the scope too; the host's own libraries are loaded before.
class ObjcImageScope {
public:
    explicit ObjcImageScope(std::string imageName);
    ~ObjcImageScope();
    ObjcImageScope(const ObjcImageScope&) = delete;
    ObjcImageScope& operator=(const ObjcImageScope&) = delete;

    // The innermost open scope's image on this thread; empty with none.
    static std::string currentImageName();

private:
    std::string imageName_;
    ObjcImageScope* outer_;
};
