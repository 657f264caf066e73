/*
 * Holds the process-wide registry of classes and the C-style functions that query it. A class is
 * allocated privately, filled by its creator, and handed over on registration, which records the
 * image and makes it findable by name. The registry owns registered classes and removes none, so
 * the plain pointers it gives out stay valid. Lookups share the lock; registration takes it
 * exclusively.
 */
#include <runtime/ObjcRuntime.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <shared_mutex>

#include <runtime/ObjcImageScope.h>

namespace {

struct ClassRegistry {
    std::shared_mutex mutex;
    std::map<std::string, std::unique_ptr<ObjcClass>, std::less<>> classes;
    // Registration order, which the name-sorted map does not keep; the pointers do not own.
    std::vector<ObjcClass*> inOrder;
};

ClassRegistry& registry()
{
    // Never destroyed: classes must outlive every static object that may
    // still send to them while the process ends.
    static ClassRegistry* shared = new ClassRegistry;
    return *shared;
}

}  // namespace

Class objc_getClass(std::string_view name)
{
    ClassRegistry& classes = registry();
    // Superclass lookup can arrive here with a method table locked, so code holding the registry
    // lock must not take a method table lock.
    std::shared_lock lock(classes.mutex);
    auto found = classes.classes.find(name);
    return found == classes.classes.end() ? nullptr : found->second.get();
}

Class objc_getMetaClass(std::string_view name)
{
    Class cls = objc_getClass(name);
    return cls ? cls->metaclass() : nullptr;
}

std::unique_ptr<ObjcClass> objc_allocateClassPair(std::string_view superclassName, std::string_view name)
{
    // The name is not checked against the registry here; a duplicate is rejected at registration.
    if (name.empty())
        return nullptr;
    return std::make_unique<ObjcClass>(std::string(name), std::string(superclassName));
}

Class objc_registerClassPair(std::unique_ptr<ObjcClass> newClass)
{
    // A metaclass is owned by its class and cannot be registered by itself.
    if (!newClass || newClass->isMetaclass())
        return nullptr;
    // Set while the class is still private and not changed by later registry calls, so imageName()
    // can be read without a lock.
    newClass->imageName_ = ObjcImageScope::currentImageName();
    ClassRegistry& classes = registry();
    std::unique_lock lock(classes.mutex);
    auto found = classes.classes.find(newClass->name());
    if (found != classes.classes.end()) {
        const std::string& existingImage = found->second->imageName();
        std::fprintf(stderr, "objc: class %s of %s is already defined by %s; keeping that one\n",
                     newClass->name().c_str(),
                     newClass->imageName().empty() ? "the host" : newClass->imageName().c_str(),
                     existingImage.empty() ? "the host" : existingImage.c_str());
        return nullptr;
    }
    // Taken before the move empties newClass; the object's address does not change.
    Class registered = newClass.get();
    classes.classes.emplace(registered->name(), std::move(newClass));
    classes.inOrder.push_back(registered);
    return registered;
}

std::vector<std::string> objc_copyClassNamesForImage(std::string_view imageName)
{
    ClassRegistry& classes = registry();
    std::shared_lock lock(classes.mutex);
    std::vector<std::string> names;
    for (const ObjcClass* cls : classes.inOrder) {
        // An empty image name selects the classes registered outside any image scope.
        if (cls->imageName() == imageName)
            names.push_back(cls->name());
    }
    return names;
}

const char* class_getName(Class cls)
{
    // The text belongs to the class, so the pointer is valid as long as the class exists.
    return cls ? cls->name().c_str() : "";
}

Class class_getSuperclass(Class cls)
{
    return cls ? cls->superclass() : nullptr;
}

const char* class_getImageName(Class cls)
{
    return cls ? cls->imageName().c_str() : "";
}

bool class_respondsToSelector(Class cls, SEL selector)
{
    // To ask about a class method, pass the metaclass.
    return cls && cls->respondsToSelector(selector);
}

bool class_isMetaClass(Class cls)
{
    return cls && cls->isMetaclass();
}
