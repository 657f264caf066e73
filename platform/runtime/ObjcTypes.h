#pragma once

#include <functional>
#include <string_view>

class ObjcClass;

// A class object of the runtime; none is nullptr. Class objects live as long
// as the process.
using Class = ObjcClass*;

// A selector is its name as the platform writes it, keywords and colons
// included: "updateInterface", "setShowingDeviceLock:duration:completion:".
using SEL = std::string_view;

// An implementation of a selector: a callable whose first parameter is the
// receiver ("self": a reference to the instance, or the Class for a class
// method), then the selector's arguments. The signature is part of the
// method: a method is found again only under the exact signature it was
// added with, e.g. IMP<void(SBAwayView&, bool, float, Completion)>.
template <typename Signature> using IMP = std::function<Signature>;
