#pragma once

#include <string>
#include <string_view>

#include <runtime/ObjcClass.h>
#include <runtime/ObjcTypes.h>

// Message hooks over the runtime's method tables.
//
// MSHookMessage makes `replacement` the class's implementation of `selector`
// and returns the one that ran until now: the replacement calls it to do the
// original work. Hooks stack: a second hook's previous implementation is the
// first hook. A selector the class only inherits is hooked on the class
// itself, with the superclass's implementation as the previous one.
//
// The replacement's signature must be the method's (receiver first):
//
//     static IMP<void(SBAwayView&)> previousUpdateInterface;
//     static void updateInterfaceHook(SBAwayView& self) { previousUpdateInterface(self); ... }
//     previousUpdateInterface = MSHookMessage(awayViewClass, "updateInterface", &updateInterfaceHook, nullptr);
//
// Nothing is hooked, and the result is empty, when the class is none, the
// class and its superclasses have no such method, or its signature differs
// (each said on standard error). With a prefix, the previous implementation
// is also added to the class under the prefixed selector ("prefix" +
// "updateInterface").
//
// The tables are thread-safe, but with MSHookMessage the caller stores the
// previous implementation only after the hook is in: install hooks before
// other threads send the selector (at load, as a plug-in does), or use
// MSHookMessageEx, which stores it before the hook can run.

namespace substrate_detail {
void reportHookFailure(Class cls, SEL selector);
}  // namespace substrate_detail

template <typename Signature>
IMP<Signature> MSHookMessage(Class cls, SEL selector, IMP<Signature> replacement, const char* prefix = nullptr)
{
    if (!cls || !replacement) {
        substrate_detail::reportHookFailure(cls, selector);
        return {};
    }
    std::optional<IMP<Signature>> previous = cls->exchangeExistingMethod<Signature>(selector, std::move(replacement));
    if (!previous) {
        substrate_detail::reportHookFailure(cls, selector);
        return {};
    }
    if (prefix && *prefix && *previous)
        cls->replaceMethod<Signature>(std::string(prefix).append(selector), *previous);
    return *previous;
}

// Stores the previous implementation in *previous (when given) before the
// hook can run; false, with *previous untouched, when nothing was hooked.
template <typename Signature>
bool MSHookMessageEx(Class cls, SEL selector, IMP<Signature> replacement, IMP<Signature>* previous)
{
    if (!cls || !replacement || !cls->exchangeExistingMethod<Signature>(selector, std::move(replacement), previous)) {
        substrate_detail::reportHookFailure(cls, selector);
        return false;
    }
    return true;
}

template <typename Result, typename... Parameters>
bool MSHookMessageEx(Class cls, SEL selector, Result (*replacement)(Parameters...),
                     IMP<Result(Parameters...)>* previous)
{
    return MSHookMessageEx<Result(Parameters...)>(cls, selector, IMP<Result(Parameters...)>(replacement), previous);
}

// The usual form: a plain function as the replacement; the signature is the
// function's.
template <typename Result, typename... Parameters>
IMP<Result(Parameters...)> MSHookMessage(Class cls, SEL selector, Result (*replacement)(Parameters...),
                                         const char* prefix = nullptr)
{
    return MSHookMessage<Result(Parameters...)>(cls, selector, IMP<Result(Parameters...)>(replacement), prefix);
}
