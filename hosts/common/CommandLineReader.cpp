/*
 * Walks the arguments with two indices, the option being read and the argument after it; value()
 * moves the second on, so that next() passes over a value already taken.
 */
#include "CommandLineReader.h"

bool CommandLineReader::next()
{
    if (following_ >= arguments_.size())
        return false;
    current_ = following_++;
    name_ = arguments_[current_];
    inlineValue_.reset();
    // Only a word starting with "--" is split, at its first '=': "--root=a=b" gives "--root" and
    // "a=b".
    if (std::size_t equals = name_.find('='); name_.rfind("--", 0) == 0 && equals != std::string::npos) {
        inlineValue_ = name_.substr(equals + 1);
        name_.resize(equals);
    }
    return true;
}

bool CommandLineReader::valueFollows() const
{
    return following_ < arguments_.size() &&
           (arguments_[following_] == "-" || arguments_[following_].rfind('-', 0) != 0);
}

std::optional<std::string> CommandLineReader::value()
{
    if (inlineValue_)
        return inlineValue_;
    if (following_ >= arguments_.size())
        return std::nullopt;
    return arguments_[following_++];
}

std::string CommandLineReader::unknownOption() const
{
    return "unknown option " + arguments_[current_] + " (see --help)";
}
