#pragma once

#include <functional>
#include <string_view>

#include <runtime/ObjcClass.h>
#include <runtime/ObjcTypes.h>

// Registers a class when its image loads: one static registrar per class, in
// the class's .cpp file. `setup` adds the methods (instance methods on the
// class, class methods on its metaclass) before the class becomes visible by
// name, so no thread ever sees it half made.
//
//     namespace {
//     const ObjcClassRegistrar registrar("MyController", "SBAwayViewPluginController", [](ObjcClass& cls) {
//         cls.metaclass()->addMethod<SBAwayViewPluginController::RootViewControllerMethod>(
//             "rootViewController", [](Class) { return MyController::rootViewController(); });
//     });
//     }
//
// An empty superclass name makes a root class.
class ObjcClassRegistrar {
public:
    using Setup = std::function<void(ObjcClass& cls)>;

    ObjcClassRegistrar(std::string_view name, std::string_view superclassName, const Setup& setup = {});
    ObjcClassRegistrar(const ObjcClassRegistrar&) = delete;
    ObjcClassRegistrar& operator=(const ObjcClassRegistrar&) = delete;

    // None when a class of that name was already registered (by the host or
    // an earlier image); the earlier one stays.
    Class registeredClass() const { return class_; }

private:
    Class class_ = nullptr;
};
