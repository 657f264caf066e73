#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <foundation/NSDate.h>

class PlistValue;
using NSArray = std::vector<PlistValue>;
using NSDictionary = std::map<std::string, PlistValue>;
using NSData = std::vector<std::uint8_t>;

// One property-list value: none, boolean, integer (64-bit), real, text
// (UTF-8), date, data, array or dictionary with text keys. A value type.
//
// Equality is by value. Booleans, integers and reals are all numbers and
// compare by numeric value (1 == 1.0 == true), as the platform's numbers do,
// exactly (2^53 + 1 is not the real 2^53); a NaN equals a NaN. Texts compare
// byte by byte.
class PlistValue {
public:
    enum class Kind { None, Boolean, Integer, Real, Text, Date, Data, Array, Dictionary };

    PlistValue() = default;
    PlistValue(bool value) : value_(value) {}
    PlistValue(int value) : value_(std::int64_t{value}) {}
    PlistValue(std::int64_t value) : value_(value) {}
    PlistValue(double value) : value_(value) {}
    PlistValue(const char* value) : value_(std::string(value)) {}
    PlistValue(std::string value) : value_(std::move(value)) {}
    PlistValue(NSDate value) : value_(value) {}
    PlistValue(NSData value) : value_(std::move(value)) {}
    PlistValue(NSArray value) : value_(std::move(value)) {}
    PlistValue(NSDictionary value) : value_(std::move(value)) {}

    static PlistValue numberWithInt(int value) { return PlistValue(value); }
    static PlistValue numberWithBool(bool value) { return PlistValue(value); }
    static PlistValue numberWithDouble(double value) { return PlistValue(value); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNone() const { return kind() == Kind::None; }
    bool isNumber() const { return kind() == Kind::Boolean || kind() == Kind::Integer || kind() == Kind::Real; }
    bool isText() const { return kind() == Kind::Text; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }

    // The value when it is of that kind, else nullptr.
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const NSArray* array() const { return std::get_if<NSArray>(&value_); }
    NSArray* array() { return std::get_if<NSArray>(&value_); }
    const NSDictionary* dictionary() const { return std::get_if<NSDictionary>(&value_); }
    NSDictionary* dictionary() { return std::get_if<NSDictionary>(&value_); }
    const NSDate* date() const { return std::get_if<NSDate>(&value_); }
    const NSData* data() const { return std::get_if<NSData>(&value_); }

    // The platform's generic conversions: numbers and texts alike; any other
    // kind gives 0 / false. See ValueConversion.h for the text rules.
    bool boolValue() const;
    int intValue() const;  // saturates at the 32-bit limits
    std::int64_t integerValue() const;  // saturates at the 64-bit limits
    double doubleValue() const;
    float floatValue() const;

    // Dictionary lookup: none for a missing key or when this is no dictionary.
    const PlistValue& objectForKey(const std::string& key) const;

    std::string description() const;  // a readable form, for log lines

    friend bool operator==(const PlistValue& a, const PlistValue& b);

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, NSDate, NSData, NSArray, NSDictionary> value_;
};

// None for a missing key.
const PlistValue& objectForKey(const NSDictionary& dictionary, const std::string& key);
