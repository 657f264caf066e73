/*
 * Reads, compares and prints the values held by PlistValue. The numeric getters switch on the
 * stored kind, convert numbers directly with clamping where the result type is narrower, and hand
 * texts to ValueConversion. Equality compares numbers across kinds without rounding and recurses
 * through containers. Descriptions are built by one recursive function that appends to a single
 * string. Failed dictionary lookups share one static empty value, so lookups can return
 * references.
 */
#include <foundation/PlistValue.h>

#include <charconv>
#include <cmath>
#include <limits>

#include <foundation/ValueConversion.h>

namespace {

// Lives until the process ends, so a reference to it stays valid whatever happens to the
// dictionary that was searched.
const PlistValue& noValue()
{
    static const PlistValue none;
    return none;
}

// A number as the platform's numbers hold it: an exact integer or a real.
struct Number {
    bool isInteger;
    std::int64_t integer;
    double real;
};

// Call only for booleans, integers and reals: a text would be parsed and pass for an integer.
// Booleans become 1 or 0 through integerValue.
Number numberOf(const PlistValue& value)
{
    if (value.kind() == PlistValue::Kind::Real)
        return {false, 0, value.doubleValue()};
    return {true, value.integerValue(), 0};
}

constexpr double kTwoTo63 = 9223372036854775808.0;

// Exact: 2^53 + 1 and the real 2^53 differ, although a cast would make them meet.
bool integerEqualsReal(std::int64_t integer, double real)
{
    // The range test also rejects infinities and must come before the cast, which is undefined
    // outside 64 bits. -2^63 is allowed because it is an int64 value, 2^63 is not. A fraction such
    // as 2.5 differs from its truncation and equals no integer.
    if (std::isnan(real) || real < -kTwoTo63 || real >= kTwoTo63 || real != std::trunc(real))
        return false;
    return static_cast<std::int64_t>(real) == integer;
}

bool numbersEqual(const Number& a, const Number& b)
{
    if (a.isInteger && b.isInteger)
        return a.integer == b.integer;
    // NaN is matched explicitly because == denies it; without this, an array holding a NaN would
    // differ from its own copy.
    if (!a.isInteger && !b.isInteger)
        return a.real == b.real || (std::isnan(a.real) && std::isnan(b.real));
    return a.isInteger ? integerEqualsReal(a.integer, b.real) : integerEqualsReal(b.integer, a.real);
}

// Truncates toward zero and clamps: for int, 2.9 gives 2 and 3e9 gives 2147483647. NaN gives 0.
template <typename Integer> Integer saturatingCast(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::min();
    // The maximum of a 64-bit integer is not a double; 2^63 is the first real above it.
    if (value >= static_cast<double>(std::numeric_limits<Integer>::max()))
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

std::string shortestReal(double value)
{
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest digits that read back as the
    // same double, so 1.0 prints as "1", just like the integer. It adds no terminator, hence the
    // length taken from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool isPlainWord(const std::string& text)
{
    // An empty text must be quoted, or it would vanish from the output.
    if (text.empty())
        return false;
    for (const char c : text) {
        // Bytes of non-ASCII UTF-8 characters match none of these ranges, so such texts get
        // quotes; quoted() then copies the bytes unchanged.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '$' || c == '/' || c == ':' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

std::string quoted(const std::string& text)
{
    if (isPlainWord(text))
        return text;
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string describeData(const NSData& data)
{
    // Long data would only flood a log line.
    constexpr std::size_t kShownBytes = 64;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "<";
    for (std::size_t i = 0; i < data.size() && i < kShownBytes; ++i) {
        // A space before every fifth byte makes groups of four: 01 02 03 04 ff prints as
        // "<01020304 ff>".
        if (i > 0 && i % 4 == 0)
            out += ' ';
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xF];
    }
    if (data.size() > kShownBytes)
        out += " ...";
    return out + ">";
}

// Appends to out without indenting its own first line, since the caller has already written the
// indent or "key = ". Items sit one level deeper than the closing bracket: at level 0, four spaces
// against none. Texts and dates are quoted only when nested, so a lone text prints as it is.
void describe(const PlistValue& value, int level, bool nested, std::string& out)
{
    const std::string indent(static_cast<std::size_t>(level + 1) * 4, ' ');
    const std::string closingIndent(static_cast<std::size_t>(level) * 4, ' ');
    switch (value.kind()) {
    case PlistValue::Kind::None: out += "(null)"; break;
    case PlistValue::Kind::Boolean: out += value.boolValue() ? "1" : "0"; break;
    case PlistValue::Kind::Integer: out += std::to_string(value.integerValue()); break;
    case PlistValue::Kind::Real: out += shortestReal(value.doubleValue()); break;
    case PlistValue::Kind::Text: out += nested ? quoted(*value.text()) : *value.text(); break;
    case PlistValue::Kind::Date:
        out += nested ? quoted(value.date()->description()) : value.date()->description();
        break;
    case PlistValue::Kind::Data: out += describeData(*value.data()); break;
    case PlistValue::Kind::Array: {
        const NSArray& array = *value.array();
        if (array.empty()) {
            out += "()";
            break;
        }
        out += "(\n";
        for (std::size_t i = 0; i < array.size(); ++i) {
            out += indent;
            describe(array[i], level + 1, true, out);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        out += closingIndent + ")";
        break;
    }
    case PlistValue::Kind::Dictionary: {
        const NSDictionary& dictionary = *value.dictionary();
        if (dictionary.empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        // The map iterates in key order, so equal keys always print in the same sequence.
        for (const auto& [key, item] : dictionary) {
            out += indent + quoted(key) + " = ";
            describe(item, level + 1, true, out);
            out += ";\n";
        }
        out += closingIndent + "}";
        break;
    }
    }
}

}  // namespace

bool PlistValue::boolValue() const
{
    switch (kind()) {
    case Kind::Boolean: return std::get<bool>(value_);
    case Kind::Integer: return std::get<std::int64_t>(value_) != 0;
    // Any nonzero real is true, so 0.5 is true here although intValue gives 0; NaN is true as
    // well.
    case Kind::Real: return std::get<double>(value_) != 0;
    case Kind::Text: return ValueConversion::boolValue(std::get<std::string>(value_));
    default: return false;
    }
}

int PlistValue::intValue() const
{
    switch (kind()) {
    case Kind::Boolean: return std::get<bool>(value_) ? 1 : 0;
    case Kind::Integer: {
        const std::int64_t value = std::get<std::int64_t>(value_);
        // Clamped before narrowing: 5000000000 gives 2147483647 instead of losing its high bits.
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        if (value < std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();
        return static_cast<int>(value);
    }
    case Kind::Real: return saturatingCast<int>(std::get<double>(value_));
    case Kind::Text: return ValueConversion::intValue(std::get<std::string>(value_));
    default: return 0;
    }
}

std::int64_t PlistValue::integerValue() const
{
    switch (kind()) {
    case Kind::Boolean: return std::get<bool>(value_) ? 1 : 0;
    case Kind::Integer: return std::get<std::int64_t>(value_);
    case Kind::Real: return saturatingCast<std::int64_t>(std::get<double>(value_));
    case Kind::Text: return ValueConversion::integerValue(std::get<std::string>(value_));
    default: return 0;
    }
}

double PlistValue::doubleValue() const
{
    switch (kind()) {
    case Kind::Boolean: return std::get<bool>(value_) ? 1 : 0;
    // Integers beyond 2^53 may round here, which is why equality does not compare through
    // doubleValue.
    case Kind::Integer: return static_cast<double>(std::get<std::int64_t>(value_));
    case Kind::Real: return std::get<double>(value_);
    case Kind::Text: return ValueConversion::doubleValue(std::get<std::string>(value_));
    default: return 0;
    }
}

float PlistValue::floatValue() const
{
    // Texts go straight to the float conversion rather than through a double first.
    if (kind() == Kind::Text)
        return ValueConversion::floatValue(std::get<std::string>(value_));
    const double value = doubleValue();
    // Out of a float's range the narrowing is undefined; the platform gives infinity.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

const PlistValue& PlistValue::objectForKey(const std::string& key) const
{
    const NSDictionary* entries = dictionary();
    // The :: is needed because the member function hides the free one. The result refers into this
    // value's dictionary, so it must not be used after that entry is removed.
    return entries ? ::objectForKey(*entries, key) : noValue();
}

std::string PlistValue::description() const
{
    std::string out;
    describe(*this, 0, false, out);
    return out;
}

bool operator==(const PlistValue& a, const PlistValue& b)
{
    // Comes before the kind check because numbers of different kinds can be equal. A text never
    // equals a number: "1" differs from 1.
    if (a.isNumber() && b.isNumber())
        return numbersEqual(numberOf(a), numberOf(b));
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case PlistValue::Kind::None: return true;
    case PlistValue::Kind::Text: return *a.text() == *b.text();
    case PlistValue::Kind::Date: return *a.date() == *b.date();
    case PlistValue::Kind::Data: return *a.data() == *b.data();
    // Elements are compared with this same operator, so an array of 1 equals an array of 1.0;
    // dictionary values behave alike.
    case PlistValue::Kind::Array: return *a.array() == *b.array();
    case PlistValue::Kind::Dictionary: return *a.dictionary() == *b.dictionary();
    default: return false;
    }
}

const PlistValue& objectForKey(const NSDictionary& dictionary, const std::string& key)
{
    const auto found = dictionary.find(key);
    // A key stored with a none value looks the same to the caller as a missing key.
    return found == dictionary.end() ? noValue() : found->second;
}
