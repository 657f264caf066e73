/*
 * Creates a class, lets setup fill it, and then registers it.
 */
#include <runtime/ObjcClassRegistrar.h>

#include <runtime/ObjcRuntime.h>

ObjcClassRegistrar::ObjcClassRegistrar(std::string_view name, std::string_view superclassName, const Setup& setup)
{
    std::unique_ptr<ObjcClass> newClass = objc_allocateClassPair(superclassName, name);
    if (!newClass)
        return;
    if (setup)
        setup(*newClass);
    // Setup has run even when the name proves taken; class_ is then null.
    class_ = objc_registerClassPair(std::move(newClass));
}
