#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Walks a host program's command line one option at a time, the way every
// host reads it: "--name VALUE" or "--name=VALUE". The error texts are the
// ones all hosts give. Holds a reference to the arguments.
class CommandLineReader {
public:
    explicit CommandLineReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    // Moves to the next option; false after the last.
    bool next();
    // The option's name, without an "=VALUE" part.
    const std::string& name() const { return name_; }
    bool hasInlineValue() const { return inlineValue_.has_value(); }
    // Whether an argument follows that is not itself an option ("-", which
    // names standard output, is a value).
    bool valueFollows() const;
    // The "=VALUE" part, else the next argument, which is then taken; none
    // when there is neither.
    std::optional<std::string> value();

    std::string unknownOption() const;
    std::string needsValue() const { return name_ + " needs a value (see --help)"; }
    std::string takesNoValue() const { return name_ + " takes no value"; }

private:
    const std::vector<std::string>& arguments_;
    std::size_t current_ = 0;
    std::size_t following_ = 0;
    std::string name_;
    std::optional<std::string> inlineValue_;
};
