#pragma once

#include <memory>
#include <string>

#include <coregraphics/CGGeometry.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIView.h>

namespace dayvane {

// The header of one day in the list: a plain view holding the weekday (in
// the time column), the date to its right, and a separator line with its
// shadow line, each found again by its tag.
class CalendarDayHeader {
public:
    enum Tag : int {
        WeekdayLabelTag = 1,
        DateLabelTag = 2,
        SeparatorLineTag = 3,
        SeparatorShadowTag = 4,
    };

    // What every header of a view shares.
    struct Appearance {
        std::shared_ptr<UIFont> font;
        std::shared_ptr<UIColor> backgroundColor;
        std::shared_ptr<UIColor> separatorColor;
    };

    // A header with both labels in `textColor`, not yet laid out.
    static std::shared_ptr<UIView> build(const Appearance& appearance, const std::shared_ptr<UIColor>& textColor,
                                         std::string weekday, std::string date);

    // Places the parts in a header `width` wide and `height` high. A header
    // without a separator hides both lines and leaves their frames alone.
    static void layout(UIView& header, CGFloat width, CGFloat height, CGFloat timeWidth, bool showsSeparator);
};

}  // namespace dayvane
