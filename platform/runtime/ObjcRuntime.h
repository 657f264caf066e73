#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <runtime/ObjcClass.h>
#include <runtime/ObjcTypes.h>

// The class registry. Every function here is thread-safe; a class, once
// registered, stays for the life of the process (bundles are never unloaded).

// The class of that name, or none.
Class objc_getClass(std::string_view name);
// The metaclass (class-method table) of the class of that name, or none.
Class objc_getMetaClass(std::string_view name);

// A new class to fill with methods before it is registered. The superclass
// is named, so a class may be set up before its superclass is registered.
std::unique_ptr<ObjcClass> objc_allocateClassPair(std::string_view superclassName, std::string_view name);
// Makes the class visible by name and records the image being loaded on
// this thread (ObjcImageScope) as its image. None when a class of that name
// exists already: the first definition stays, as on the platform, and the
// clash is written to standard error.
Class objc_registerClassPair(std::unique_ptr<ObjcClass> newClass);

// The names of the classes registered while `imageName` was being loaded, in
// order of registration.
std::vector<std::string> objc_copyClassNamesForImage(std::string_view imageName);

// Accessors in the platform's spelling; each takes none and then gives
// none, an empty name or false.
const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
const char* class_getImageName(Class cls);
bool class_respondsToSelector(Class cls, SEL selector);
bool class_isMetaClass(Class cls);

// The class-side send: runs `cls`'s class method `selector` (looked up in
// its metaclass and the superclasses' metaclasses) with `cls` as receiver.
// Signature's first parameter is Class. Value-initialised result for none.
template <typename Signature, typename... Arguments>
typename ObjcMethodResult<Signature>::type objc_msgSendClass(Class cls, SEL selector, Arguments&&... arguments)
{
    using Result = typename ObjcMethodResult<Signature>::type;
    if (!cls || !cls->metaclass()) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    return cls->metaclass()->send<Signature>(selector, cls, std::forward<Arguments>(arguments)...);
}

// The factory of a class: its class method "new" under the signature
// std::shared_ptr<Base>(Class), where Base is the type the caller knows
// (a host knows the base class of the plug-in's principal class).
inline constexpr SEL newSelector = "new";
template <typename Base> using ObjcFactoryMethod = std::shared_ptr<Base>(Class cls);

// Gives the class a factory that makes a Type (derived from Base) with
// std::make_shared; an object made in two steps is then init...'ed by the
// caller. Call it in the class's ObjcClassRegistrar setup.
template <typename Base, typename Type> bool class_addFactory(ObjcClass& cls)
{
    static_assert(std::is_base_of_v<Base, Type> || std::is_same_v<Base, Type>);
    if (!cls.metaclass())
        return false;
    return cls.metaclass()->addMethod<ObjcFactoryMethod<Base>>(
        newSelector, [](Class) -> std::shared_ptr<Base> { return std::make_shared<Type>(); });
}

// A new instance from the class's factory (its own or inherited); none when
// it has none under that Base.
template <typename Base> std::shared_ptr<Base> class_createInstance(Class cls)
{
    if (!cls || !cls->metaclass() || !cls->metaclass()->respondsToSelector(newSelector))
        return nullptr;
    return objc_msgSendClass<ObjcFactoryMethod<Base>>(cls, newSelector);
}
