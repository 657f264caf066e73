/*
 * Keeps the stack of components open at a point in calendar text, where a depth of 1 means the
 * outermost one and 0 means none.
 */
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

// Names are compared exactly, so pass one made by nameOf. With VCALENDAR, VEVENT and VALARM open,
// closing VEVENT gives depth 2 and drops VALARM too. A name that isn't open closes the innermost
// component and reports that one in misnamed.
ComponentNesting::Closed ComponentNesting::close(std::string_view name)
{
    Closed closed;
    if (open_.empty())
        return closed;
    const auto found = std::find(open_.rbegin(), open_.rend(), name);
    if (found == open_.rend()) {
        closed.misnamed = open_.back();
        closed.depth = open_.size();
    } else {
        closed.depth = static_cast<std::size_t>(open_.rend() - found);
    }
    open_.resize(closed.depth - 1);
    return closed;
}

std::size_t ComponentNesting::outermostOf(std::initializer_list<std::string_view> names) const
{
    for (std::size_t i = 0; i < open_.size(); ++i)
        if (std::find(names.begin(), names.end(), open_[i]) != names.end())
            return i + 1;
    return 0;
}

// Only shrinks the stack; resizing upwards would add nameless components.
void ComponentNesting::closeTo(std::size_t depth)
{
    if (open_.size() > depth)
        open_.resize(depth);
}

}  // namespace eventkit_detail
