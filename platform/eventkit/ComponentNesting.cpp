#include <eventkit/private/ComponentNesting.h>

#include <algorithm>

#include <eventkit/private/ContentLineReader.h>

namespace eventkit_detail {

std::string ComponentNesting::nameOf(std::string_view text)
{
    std::string name(trimmed(text));
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

std::size_t ComponentNesting::close(std::string_view name)
{
    const auto found = std::find(open_.rbegin(), open_.rend(), name);
    if (found == open_.rend())
        return 0;
    const std::size_t depth = static_cast<std::size_t>(open_.rend() - found);
    open_.resize(depth - 1);
    return depth;
}

void ComponentNesting::closeTo(std::size_t depth)
{
    if (open_.size() > depth)
        open_.resize(depth);
}

}  // namespace eventkit_detail
