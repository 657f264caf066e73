/*
 * Reads JSON text into a tree of JsonValue by recursive descent: read picks a branch by the next
 * character and calls itself for members and elements, while readText handles strings and keys.
 * The steps share one position that moves forward through the text and is not put back on failure;
 * an empty optional passes up through the levels instead, so one error fails the whole parse.
 * parse hands out the tree, and operator[] and numbers look into it.
 */
#include "JsonValue.h"

#include <cstdlib>

// Keeps only a view, so the text has to live as long as the reader. The values get strings of
// their own and do not depend on it.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::optional<JsonValue> whole()
    {
        std::optional<JsonValue> value = read(0);
        // Blanks may follow the value but other text may not: "1 2" reads 1 and is then refused.
        skipBlanks();
        if (!value || position_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    void skipBlanks()
    {
        while (position_ < text_.size() && std::string_view(" \t\r\n").find(text_[position_]) != std::string_view::npos)
            ++position_;
    }
    // Blanks are used up even without a match, but the character itself only on a match, so a
    // caller can try one character after another.
    bool take(char c)
    {
        skipBlanks();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }
    // Compares just the expected letters: "nullx" matches null, and the x left over then fails in
    // the caller, being neither a comma, a closing bracket nor the end.
    bool word(std::string_view expected)
    {
        if (text_.substr(position_, expected.size()) != expected)
            return false;
        position_ += expected.size();
        return true;
    }

    // Gives the content with its escapes resolved; text that ends before the closing quote gives
    // none.
    std::optional<std::string> readText()
    {
        if (!take('"'))
            return std::nullopt;
        std::string result;
        while (position_ < text_.size()) {
            char c = text_[position_++];
            if (c == '"')
                return result;
            if (c != '\\') {
                result += c;
                continue;
            }
            if (position_ >= text_.size())
                return std::nullopt;
            char escape = text_[position_++];
            switch (escape) {
            case 'n': result += '\n'; break;
            case 't': result += '\t'; break;
            case 'r': result += '\r'; break;
            case 'b': result += '\b'; break;
            case 'f': result += '\f'; break;
            case 'u': {
                if (position_ + 4 > text_.size())
                    return std::nullopt;
                unsigned code =
                    static_cast<unsigned>(std::strtoul(std::string(text_.substr(position_, 4)).c_str(), nullptr, 16));
                position_ += 4;
                // The dump escapes only control characters, so one unit is enough here.
                if (code < 0x80) {
                    result += static_cast<char>(code);
                } else if (code < 0x800) {
                    // Digits 00e9 make E9, which takes two bytes in UTF-8: C3 from its upper bits
                    // here and A9 from its low six bits below.
                    result += static_cast<char>(0xC0 | (code >> 6));
                    result += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    result += static_cast<char>(0xE0 | (code >> 12));
                    result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    result += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            // A quote, a backslash and a slash stand for themselves after a backslash.
            default: result += escape; break;
            }
        }
        return std::nullopt;
    }

    std::optional<JsonValue> read(int depth)
    {
        // Bounds the recursion, so deeply nested input gives none instead of using up the stack.
        // The outermost value has depth 0.
        if (depth > 200)
            return std::nullopt;
        skipBlanks();
        if (position_ >= text_.size())
            return std::nullopt;
        JsonValue value;
        char c = text_[position_];
        if (c == '{') {
            ++position_;
            value.kind_ = JsonValue::Kind::Object;
            // The empty object is settled here because the loop below demands a member. For the
            // same reason a trailing comma is refused: readText finds no quote after it.
            if (take('}'))
                return value;
            do {
                std::optional<std::string> key = readText();
                if (!key || !take(':'))
                    return std::nullopt;
                std::optional<JsonValue> member = read(depth + 1);
                if (!member)
                    return std::nullopt;
                // A repeated key keeps its last value: {"a":1,"a":2} gives 2.
                value.object_[*key] = std::move(*member);
            } while (take(','));
            return take('}') ? std::optional<JsonValue>(std::move(value)) : std::nullopt;
        }
        if (c == '[') {
            ++position_;
            value.kind_ = JsonValue::Kind::Array;
            if (take(']'))
                return value;
            do {
                // In "[1,]" the second read meets the bracket, finds an empty number and fails.
                std::optional<JsonValue> element = read(depth + 1);
                if (!element)
                    return std::nullopt;
                value.array_.push_back(std::move(*element));
            } while (take(','));
            return take(']') ? std::optional<JsonValue>(std::move(value)) : std::nullopt;
        }
        if (c == '"') {
            std::optional<std::string> text = readText();
            if (!text)
                return std::nullopt;
            value.kind_ = JsonValue::Kind::Text;
            value.text_ = std::move(*text);
            return value;
        }
        if (word("null"))
            return value;
        if (word("true")) {
            value.kind_ = JsonValue::Kind::Boolean;
            value.boolean_ = true;
            return value;
        }
        if (word("false")) {
            value.kind_ = JsonValue::Kind::Boolean;
            return value;
        }
        // The text up to the next delimiter must be a number as a whole, so "12abc" fails. With no
        // delimiter left the count is too large and substr stops at the end. The copy supplies the
        // terminating null that strtod needs and a view lacks.
        std::string number(text_.substr(position_, text_.find_first_of(",]} \r\n\t", position_) - position_));
        char* end = nullptr;
        value.number_ = std::strtod(number.c_str(), &end);
        if (number.empty() || end != number.c_str() + number.size())
            return std::nullopt;
        value.kind_ = JsonValue::Kind::Number;
        position_ += number.size();
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

std::optional<JsonValue> JsonValue::parse(std::string_view text)
{
    return JsonReader(text).whole();
}

const JsonValue& JsonValue::operator[](const std::string& key) const
{
    // One shared default value answers for a missing key, so lookups can be chained, as in
    // value["a"]["b"], without a check at each step.
    static const JsonValue none;
    auto found = object_.find(key);
    return found == object_.end() ? none : found->second;
}

std::vector<double> JsonValue::numbers() const
{
    // Keeps the array's order; an empty array gives an empty list.
    std::vector<double> result;
    for (const JsonValue& element : array_)
        result.push_back(element.number());
    return result;
}
