#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Just enough JSON to read the view dump back: null, booleans, numbers,
// texts (with their escapes), arrays and objects.
class JsonValue {
public:
    enum class Kind { Null, Boolean, Number, Text, Array, Object };

    // None for text that is not one whole JSON value.
    static std::optional<JsonValue> parse(std::string_view text);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool boolean() const { return boolean_; }
    double number() const { return number_; }
    const std::string& text() const { return text_; }
    const std::vector<JsonValue>& array() const { return array_; }
    // A null value for a missing key.
    const JsonValue& operator[](const std::string& key) const;

    // The numbers of an array, e.g. a frame [x, y, width, height].
    std::vector<double> numbers() const;

private:
    friend class JsonReader;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;
    std::vector<JsonValue> array_;
    std::map<std::string, JsonValue> object_;
};
