#pragma once

#include <ostream>

#include <foundation/PlistValue.h>

// GoogleTest shows property-list values in their readable form.
inline void PrintTo(const PlistValue& value, std::ostream* out)
{
    *out << value.description();
}
