#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>

#include <foundation/NSNotFound.h>

// An ascending set of distinct indexes (sections, rows): a value type, so it
// also stands for the mutable kind. Indexes run from 0 up to NSNotFound; one
// outside that is logged and not taken.
class NSIndexSet {
public:
    NSIndexSet() = default;
    NSIndexSet(std::initializer_list<int> indexes);
    static NSIndexSet indexSetWithIndex(int index);

    void addIndex(int index);
    bool containsIndex(int index) const { return indexes_.count(index) > 0; }
    std::size_t count() const { return indexes_.size(); }
    // NSNotFound for the empty set.
    int firstIndex() const { return indexes_.empty() ? NSNotFound : *indexes_.begin(); }
    int lastIndex() const { return indexes_.empty() ? NSNotFound : *indexes_.rbegin(); }

    std::set<int>::const_iterator begin() const { return indexes_.begin(); }
    std::set<int>::const_iterator end() const { return indexes_.end(); }

    friend bool operator==(const NSIndexSet&, const NSIndexSet&) = default;

private:
    std::set<int> indexes_;
};
