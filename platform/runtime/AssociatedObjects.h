#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>

#include <runtime/NSObject.h>

enum objc_AssociationPolicy : std::uintptr_t {
    // A weak reference: the getter gives none once the value has gone.
    OBJC_ASSOCIATION_ASSIGN = 0,
    OBJC_ASSOCIATION_RETAIN_NONATOMIC = 1,
    OBJC_ASSOCIATION_COPY_NONATOMIC = 3,
    OBJC_ASSOCIATION_RETAIN = 01401,
    OBJC_ASSOCIATION_COPY = 01403,
};

// Values hung on an object under a key. The key's identity is its address
// (the address of a constant, usually), never its content. Setting none
// removes the association; setting a new value releases the old one. Every
// association of an object is kept under a lock, so the atomic and the
// nonatomic policies behave alike. Thread-safe.
//
// The object is either an NSObject (its associations go in its destructor)
// or any object held by a shared_ptr: then a weak reference to it stands
// for its life, so a later object at the same address never sees them, and
// they are released the next time any association is set or read after
// the object has gone.
//
// A value is read back under the type it was set with (the shared_ptr's
// element type), or as void. The copy policies copy a value of a copyable,
// non-polymorphic type and retain any other.

struct ObjcAssociationTarget {
    const void* address = nullptr;
    std::optional<std::weak_ptr<const void>> life;  // none for an NSObject
};

struct ObjcAssociatedValue {
    std::type_index type = typeid(void);
    std::shared_ptr<void> strong;
    std::weak_ptr<void> weak;  // OBJC_ASSOCIATION_ASSIGN
};

void objc_setAssociation(const ObjcAssociationTarget& target, const void* key, ObjcAssociatedValue value);
std::shared_ptr<void> objc_getAssociation(const ObjcAssociationTarget& target, const void* key, std::type_index type,
                                          bool anyType);

// Releases every association of the object (NSObject's destructor does this).
void objc_removeAssociatedObjects(const NSObject* object);

namespace objc_detail {

template <typename Object> ObjcAssociationTarget associationTarget(const std::shared_ptr<Object>& object)
{
    if constexpr (std::is_base_of_v<NSObject, Object>)
        return {static_cast<const NSObject*>(object.get()), std::nullopt};
    else
        return {object.get(), std::weak_ptr<const void>(object)};
}

inline ObjcAssociationTarget associationTarget(const NSObject* object)
{
    return {object, std::nullopt};
}

template <typename Value>
ObjcAssociatedValue associatedValue(const std::shared_ptr<Value>& value, objc_AssociationPolicy policy)
{
    using Stored = std::remove_const_t<Value>;
    ObjcAssociatedValue stored;
    stored.type = typeid(Stored);
    std::shared_ptr<Stored> mutableValue = std::const_pointer_cast<Stored>(value);
    if (!mutableValue)
        return stored;
    if (policy == OBJC_ASSOCIATION_ASSIGN) {
        stored.weak = mutableValue;
    } else if (policy == OBJC_ASSOCIATION_COPY || policy == OBJC_ASSOCIATION_COPY_NONATOMIC) {
        // A polymorphic value would be sliced by a copy through its static
        // type, and some types cannot be copied: those are retained instead.
        if constexpr (std::is_copy_constructible_v<Stored> && !std::is_polymorphic_v<Stored>)
            stored.strong = std::make_shared<Stored>(*mutableValue);
        else
            stored.strong = mutableValue;
    } else {
        stored.strong = mutableValue;
    }
    return stored;
}

}  // namespace objc_detail

template <typename Object, typename Value>
void objc_setAssociatedObject(const Object& object, const void* key, const std::shared_ptr<Value>& value,
                              objc_AssociationPolicy policy)
{
    ObjcAssociationTarget target = objc_detail::associationTarget(object);
    if (!target.address)
        return;
    objc_setAssociation(target, key, objc_detail::associatedValue(value, policy));
}

template <typename Object>
void objc_setAssociatedObject(const Object& object, const void* key, std::nullptr_t, objc_AssociationPolicy policy)
{
    objc_setAssociatedObject(object, key, std::shared_ptr<void>(), policy);
}

// None when there is no association, its value has gone (assign) or it was
// set under another type than Value.
template <typename Value, typename Object>
std::shared_ptr<Value> objc_getAssociatedObject(const Object& object, const void* key)
{
    ObjcAssociationTarget target = objc_detail::associationTarget(object);
    if (!target.address)
        return nullptr;
    using Stored = std::remove_const_t<Value>;
    return std::static_pointer_cast<Value>(objc_getAssociation(target, key, typeid(Stored), std::is_void_v<Stored>));
}
