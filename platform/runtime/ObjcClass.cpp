/*
 * Implements typed method tables and the walk up the superclass chain that sends, hooks and
 * queries share. Each class owns a metaclass that holds its class methods and derives its
 * superclass and image from the class it belongs to. Lookups copy the entry out under a shared
 * lock, so the shared implementation outlives a replacement. Replacing holds the class's exclusive
 * lock from lookup to installation.
 */
#include <runtime/ObjcClass.h>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <mutex>

#include <runtime/ObjcRuntime.h>

namespace {

std::string readableTypeName(std::type_index type)
{
    int status = 0;
    // The demangler allocates the buffer with malloc, hence the free below; on failure the raw
    // type name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

}  // namespace

// The metaclass receives name_, which is ready because it is declared, and so initialised, before
// metaclass_. It merely stores `this`, as the class is still under construction.
ObjcClass::ObjcClass(std::string name, std::string superclassName)
    : name_(std::move(name)), superclassName_(std::move(superclassName)), metaclass_(new ObjcClass(name_, this))
{
}

// Builds a metaclass: superclassName_ stays empty and metaclass_ null, so the pairing ends here.
ObjcClass::ObjcClass(std::string name, ObjcClass* instanceClass) : name_(std::move(name)), instanceClass_(instanceClass)
{
}

ObjcClass::~ObjcClass() = default;

const std::string& ObjcClass::superclassName() const
{
    return isMetaclass() ? instanceClass_->superclassName_ : superclassName_;
}

const std::string& ObjcClass::imageName() const
{
    return isMetaclass() ? instanceClass_->imageName_ : imageName_;
}

Class ObjcClass::instanceClass() const
{
    return isMetaclass() ? instanceClass_ : const_cast<ObjcClass*>(this);
}

Class ObjcClass::superclass() const
{
    // The metaclass chain runs parallel to the class chain: if B derives from A, B's metaclass
    // derives from A's. A root's metaclass has no superclass, so class methods do not fall back to
    // instance methods.
    if (isMetaclass()) {
        Class instanceSuperclass = instanceClass_->superclass();
        return instanceSuperclass ? instanceSuperclass->metaclass() : nullptr;
    }
    if (ObjcClass* known = superclass_.load(std::memory_order_acquire))
        return known;
    if (superclassName_.empty())
        return nullptr;
    // Resolved on first use: within one image the superclass may register
    // after its subclass.
    Class found = objc_getClass(superclassName_);
    // A miss is not cached, so a superclass registered later is still found. Threads racing here
    // store the same pointer, since registered classes stay in the registry.
    if (found)
        superclass_.store(found, std::memory_order_release);
    return found;
}

bool ObjcClass::isSubclassOfClass(const ObjcClass* other) const
{
    // The walk ends at a superclass that is not registered yet, so the answer can change from
    // false to true later.
    for (const ObjcClass* cls = this; cls; cls = cls->superclass()) {
        if (cls == other)
            return true;
    }
    return false;
}

bool ObjcClass::addEntry(SEL selector, MethodEntry entry)
{
    std::unique_lock lock(methodsMutex_);
    // emplace leaves an existing entry untouched and reports false.
    return methods_.emplace(std::string(selector), std::move(entry)).second;
}

std::optional<ObjcClass::MethodEntry> ObjcClass::findAnyEntry(SEL selector) const
{
    // One class's lock at a time, so a send never holds a lock while
    // another thread hooks a superclass.
    for (const ObjcClass* cls = this; cls; cls = cls->superclass()) {
        std::shared_lock lock(cls->methodsMutex_);
        auto found = cls->methods_.find(selector);
        if (found != cls->methods_.end())
            return found->second;
    }
    return std::nullopt;
}

std::optional<ObjcClass::MethodEntry> ObjcClass::findEntry(SEL selector, std::type_index signature) const
{
    std::optional<MethodEntry> entry = findAnyEntry(selector);
    // The nearest entry decides: one with another signature hides a matching one further up.
    if (!entry || entry->signature == signature)
        return entry;
    std::fprintf(stderr, "objc: %c[%s %.*s] is %s, not %s\n", isMetaclass() ? '+' : '-', name_.c_str(),
                 int(selector.size()), selector.data(), readableTypeName(entry->signature).c_str(),
                 readableTypeName(signature).c_str());
    return std::nullopt;
}

ObjcClass::ReplaceResult
ObjcClass::replaceEntry(SEL selector, MethodEntry entry, ReplaceMode mode,
                        const std::function<void(const std::optional<MethodEntry>&)>& beforeInstall)
{
    ReplaceResult result;
    // Held until the end, so no other change can slip in between reading the previous entry and
    // installing the new one, and `own` stays valid.
    std::unique_lock lock(methodsMutex_);
    auto own = methods_.find(selector);
    if (own != methods_.end()) {
        result.previous = own->second;
    } else if (Class parent = superclass()) {
        // Lock order is always subclass, then superclass.
        result.previous = parent->findAnyEntry(selector);
    }
    if (!result.previous && mode == ReplaceMode::OnlyExisting)
        return result;
    if (result.previous && result.previous->signature != entry.signature) {
        std::fprintf(stderr, "objc: not replacing %c[%s %.*s]: it is %s, not %s\n", isMetaclass() ? '+' : '-',
                     name_.c_str(), int(selector.size()), selector.data(),
                     readableTypeName(result.previous->signature).c_str(), readableTypeName(entry.signature).c_str());
        // Cleared because callers cast `previous` to the requested signature without checking it.
        result.previous.reset();
        return result;
    }
    // Runs under this class's exclusive lock, so the callback must not look up or change methods
    // of this class.
    if (beforeInstall)
        beforeInstall(result.previous);
    // An inherited method is overridden here by a new entry; the superclass's own table is
    // unchanged.
    if (own != methods_.end())
        own->second = std::move(entry);
    else
        methods_.emplace(std::string(selector), std::move(entry));
    result.changed = true;
    return result;
}

bool ObjcClass::respondsToSelector(SEL selector) const
{
    // Ignores the signature, so true does not promise that a typed send will find the method.
    return findAnyEntry(selector).has_value();
}

void ObjcClass::reportMissing(SEL selector, std::type_index) const
{
    // A wrong signature has been reported by findEntry already.
    if (respondsToSelector(selector))
        return;
    std::fprintf(stderr, "objc: %c[%s %.*s]: unrecognized selector\n", isMetaclass() ? '+' : '-', name_.c_str(),
                 int(selector.size()), selector.data());
}
