#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>

#include <runtime/ObjcTypes.h>

template <typename Signature> struct ObjcMethodResult;
template <typename Result, typename... Parameters> struct ObjcMethodResult<Result(Parameters...)> {
    using type = Result;
};

// A class object: its name, its superclass (by name), the image that defined
// it, and its method table. Class methods are the instance methods of its
// metaclass, with the Class itself as receiver.
//
// Methods are typed: each selector's implementation is stored with its C++
// signature and is found only under that signature. A lookup under another
// signature finds nothing (and says so on standard error), so a mistyped
// hook or send never calls through the wrong type.
//
// Method tables are thread-safe; an implementation that is replaced while a
// send is running it stays alive until that send returns.
class ObjcClass {
public:
    // A class that is not registered yet (objc_allocateClassPair);
    // objc_registerClassPair makes it visible by name.
    ObjcClass(std::string name, std::string superclassName);
    ~ObjcClass();
    ObjcClass(const ObjcClass&) = delete;
    ObjcClass& operator=(const ObjcClass&) = delete;

    const std::string& name() const { return name_; }
    // The class's superclass; none for a root class, or while the class
    // named as its superclass is not registered.
    Class superclass() const;
    const std::string& superclassName() const;
    // Where the class methods live; none when this is a metaclass.
    Class metaclass() const { return metaclass_.get(); }
    bool isMetaclass() const { return instanceClass_ != nullptr; }
    // For a metaclass, the class it belongs to; for a class, the class itself.
    Class instanceClass() const;
    // The image (the device path of the bundle whose load registered the
    // class); empty for the host's own classes.
    const std::string& imageName() const;
    // True for this class and its subclasses.
    bool isSubclassOfClass(const ObjcClass* other) const;

    // Adds an implementation; false when the class itself already has one
    // for the selector (or the implementation is empty).
    template <typename Signature> bool addMethod(SEL selector, IMP<Signature> implementation);

    // The implementation a send would run: this class's own, else the
    // nearest superclass's. Empty when there is none under this signature.
    template <typename Signature> IMP<Signature> methodImplementation(SEL selector) const;

    // Sets this class's own implementation and returns the one that sends
    // ran until now (its own or an inherited one; empty when there was none,
    // in which case the method is added). When the selector exists under
    // another signature nothing changes and the result is empty.
    template <typename Signature> IMP<Signature> replaceMethod(SEL selector, IMP<Signature> implementation);

    // As replaceMethod, but only when the selector already has an
    // implementation here or in a superclass; none otherwise (nothing
    // changes). What hooking needs. When `previousOut` is given, the
    // previous implementation is stored there before the new one can run.
    template <typename Signature>
    std::optional<IMP<Signature>> exchangeExistingMethod(SEL selector, IMP<Signature> implementation,
                                                         IMP<Signature>* previousOut = nullptr);

    bool respondsToSelector(SEL selector) const;
    // The class-side question in the platform's words: whether the class's
    // instances answer the selector (its own methods or inherited ones; a
    // class method counts only when asked of the metaclass).
    bool instancesRespondToSelector(SEL selector) const { return respondsToSelector(selector); }

    // Runs the implementation found under Signature with `arguments` (the
    // receiver first). With none, says so on standard error and returns a
    // value-initialised result; the platform would stop the process there.
    template <typename Signature, typename... Arguments>
    typename ObjcMethodResult<Signature>::type send(SEL selector, Arguments&&... arguments) const;

private:
    struct MethodEntry {
        std::type_index signature;
        std::shared_ptr<const void> implementation;  // a const IMP<signature>
    };
    enum class ReplaceMode { AddWhenMissing, OnlyExisting };
    struct ReplaceResult {
        bool changed = false;
        std::optional<MethodEntry> previous;
    };

    ObjcClass(std::string name, ObjcClass* instanceClass);

    template <typename Signature> static MethodEntry makeEntry(IMP<Signature> implementation)
    {
        return {typeid(Signature), std::make_shared<const IMP<Signature>>(std::move(implementation))};
    }
    template <typename Signature> static IMP<Signature> implementationOf(const std::optional<MethodEntry>& entry)
    {
        if (!entry)
            return {};
        return *static_cast<const IMP<Signature>*>(entry->implementation.get());
    }

    bool addEntry(SEL selector, MethodEntry entry);
    // Own, else inherited; none (and a line on standard error) when the
    // selector is there under another signature.
    std::optional<MethodEntry> findEntry(SEL selector, std::type_index signature) const;
    std::optional<MethodEntry> findAnyEntry(SEL selector) const;
    // `beforeInstall` sees the previous entry under the lock, before the
    // new one is installed.
    ReplaceResult replaceEntry(SEL selector, MethodEntry entry, ReplaceMode mode,
                               const std::function<void(const std::optional<MethodEntry>&)>& beforeInstall = {});
    void reportMissing(SEL selector, std::type_index signature) const;

    friend Class objc_registerClassPair(std::unique_ptr<ObjcClass> newClass);

    std::string name_;
    std::string superclassName_;
    std::string imageName_;
    ObjcClass* instanceClass_ = nullptr;  // set for a metaclass
    std::unique_ptr<ObjcClass> metaclass_;
    mutable std::atomic<ObjcClass*> superclass_{nullptr};
    mutable std::shared_mutex methodsMutex_;
    std::map<std::string, MethodEntry, std::less<>> methods_;
};

template <typename Signature> bool ObjcClass::addMethod(SEL selector, IMP<Signature> implementation)
{
    if (!implementation)
        return false;
    return addEntry(selector, makeEntry<Signature>(std::move(implementation)));
}

template <typename Signature> IMP<Signature> ObjcClass::methodImplementation(SEL selector) const
{
    return implementationOf<Signature>(findEntry(selector, typeid(Signature)));
}

template <typename Signature> IMP<Signature> ObjcClass::replaceMethod(SEL selector, IMP<Signature> implementation)
{
    if (!implementation)
        return {};
    return implementationOf<Signature>(
        replaceEntry(selector, makeEntry<Signature>(std::move(implementation)), ReplaceMode::AddWhenMissing).previous);
}

template <typename Signature>
std::optional<IMP<Signature>> ObjcClass::exchangeExistingMethod(SEL selector, IMP<Signature> implementation,
                                                                IMP<Signature>* previousOut)
{
    if (!implementation)
        return std::nullopt;
    std::function<void(const std::optional<MethodEntry>&)> store;
    if (previousOut)
        store = [previousOut](const std::optional<MethodEntry>& previous) {
            *previousOut = implementationOf<Signature>(previous);
        };
    ReplaceResult result =
        replaceEntry(selector, makeEntry<Signature>(std::move(implementation)), ReplaceMode::OnlyExisting, store);
    if (!result.changed)
        return std::nullopt;
    return implementationOf<Signature>(result.previous);
}

template <typename Signature, typename... Arguments>
typename ObjcMethodResult<Signature>::type ObjcClass::send(SEL selector, Arguments&&... arguments) const
{
    using Result = typename ObjcMethodResult<Signature>::type;
    std::optional<MethodEntry> entry = findEntry(selector, typeid(Signature));
    if (!entry) {
        reportMissing(selector, typeid(Signature));
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    // The entry keeps the implementation alive while it runs, even when a
    // hook replaces it meanwhile.
    const auto& implementation = *static_cast<const IMP<Signature>*>(entry->implementation.get());
    return implementation(std::forward<Arguments>(arguments)...);
}
