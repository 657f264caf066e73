#pragma once

#include <compare>
#include <string>

// The position of a row in a table: its section and its row in that section.
// A small value type, ordered by section, then row.
class NSIndexPath {
public:
    constexpr NSIndexPath() = default;
    static constexpr NSIndexPath indexPathForRow(int row, int section) { return NSIndexPath(section, row); }

    constexpr int section() const { return section_; }
    constexpr int row() const { return row_; }

    // "{section, row}"
    std::string description() const { return "{" + std::to_string(section_) + ", " + std::to_string(row_) + "}"; }

    friend constexpr bool operator==(const NSIndexPath&, const NSIndexPath&) = default;
    friend constexpr auto operator<=>(const NSIndexPath&, const NSIndexPath&) =
        default;  // NOLINT(modernize-use-nullptr): tidy misreads the defaulted comparison

private:
    constexpr NSIndexPath(int section, int row) : section_(section), row_(row) {}
    int section_ = 0;
    int row_ = 0;
};
