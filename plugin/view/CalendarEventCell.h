#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <coregraphics/CGGeometry.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>
#include <uikit/UITableViewCell.h>

namespace dayvane {

// A row of the list: a "LabelCell" table cell whose content view holds the
// calendar's dot, the time, the title and the location, found again by tag.
class CalendarEventCell {
public:
    static constexpr std::string_view kReuseIdentifier = "LabelCell";

    enum Tag : int {
        DotViewTag = 1,
        TimeLabelTag = 2,
        TitleLabelTag = 3,
        LocationLabelTag = 4,
    };

    struct Appearance {
        std::shared_ptr<UIFont> timeFont;
        std::shared_ptr<UIFont> titleFont;
        std::shared_ptr<UIFont> locationFont;
        std::shared_ptr<UIColor> backgroundColor;
    };

    // The heights and widths that every row of a view shares.
    struct Metrics {
        CGFloat timeWidth = 0;
        CGFloat titleLabelHeight = 0;
        CGFloat locationLabelHeight = 0;
        CGFloat cellHeight = 0;
        CGFloat cellHeightNoLocation = 0;
    };

    std::shared_ptr<UITableViewCell> cell;
    std::shared_ptr<UIImageView> dotView;
    std::shared_ptr<UILabel> timeLabel;
    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UILabel> locationLabel;

    // A new cell with its four parts at zero rectangles.
    static CalendarEventCell build(const Appearance& appearance);
    // The parts of a cell handed back for reuse; none when one is missing
    // (a cell this list did not build).
    static std::optional<CalendarEventCell> partsOf(const std::shared_ptr<UITableViewCell>& cell);

    // Places the cell (origin 0, 0) and its labels for a table `width` wide;
    // with a location the two lines are centred together in the row.
    void layout(const Metrics& metrics, CGFloat width, bool showsLocation);
    // Centres `image` vertically at 2 points from the cell's left edge and shows it.
    void showDot(const std::shared_ptr<UIImage>& image);
    void hideDot();
};

}  // namespace dayvane
