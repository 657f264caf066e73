/*
 * Reports a failed hook on standard error, naming the selector and, when there is one, the class.
 */
#include <substrate/MobileSubstrate.h>

#include <cstdio>

namespace substrate_detail {

void reportHookFailure(Class cls, SEL selector)
{
    // The selector is printed by its length, so it needs no terminating zero.
    std::fprintf(stderr, "MS:Error: cannot hook %.*s of %s\n", int(selector.size()), selector.data(),
                 cls ? cls->name().c_str() : "no class");
}

}  // namespace substrate_detail
