#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace eventkit_detail {

// How components nest, as the store reads a file: an END closes the
// innermost open component of its name, and whatever is still open inside
// it; an END of a name that is not open (a misspelt END) closes the
// innermost open component. The scan and the text handed to libical read a
// component through the same nesting, so that both see the same properties
// of it.
class ComponentNesting {
public:
    // Names as written ("vevent ") become the name ("VEVENT").
    static std::string nameOf(std::string_view text);

    struct Closed {
        std::size_t depth = 0;  // of the component closed (1 for the outermost); 0: none was open
        std::string misnamed;  // the component an END of another name closed, else empty
    };

    void open(std::string name) { open_.push_back(std::move(name)); }
    Closed close(std::string_view name);
    void closeTo(std::size_t depth);

    std::size_t depth() const { return open_.size(); }
    bool empty() const { return open_.empty(); }
    const std::string& outermost() const { return open_.front(); }
    const std::string& innermost() const { return open_.back(); }
    // The depth of the outermost open component of one of these names, or 0.
    std::size_t outermostOf(std::initializer_list<std::string_view> names) const;

private:
    std::vector<std::string> open_;
};

}  // namespace eventkit_detail
