/*
 * Builds a day's header as a bare view with four tagged subviews, then sizes it in a separate
 * step. build leaves each part at a zero rectangle, and layout finds the parts again by tag, so a
 * header kept from earlier can be laid out again without being rebuilt. The tags are the link
 * between the two steps: a part whose tag is not found is skipped.
 */
#include "plugin/view/CalendarDayHeader.h"

#include <uikit/UILabel.h>

namespace dayvane {

namespace {

std::shared_ptr<UILabel> makeLabel(int tag, const CalendarDayHeader::Appearance& appearance,
                                   const std::shared_ptr<UIColor>& textColor, std::string text)
{
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setTag(tag);
    label->setFont(appearance.font);
    label->setTextColor(textColor);
    label->setShadowColor(UIColor::blackColor());
    label->setShadowOffset(CGSizeMake(1, 1));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(UITextAlignmentRight);
    label->setText(std::move(text));
    return label;
}

std::shared_ptr<UIView> makeLine(int tag, std::shared_ptr<UIColor> color)
{
    auto line = std::make_shared<UIView>(CGRectZero);
    line->setTag(tag);
    line->setBackgroundColor(std::move(color));
    return line;
}

}  // namespace

std::shared_ptr<UIView> CalendarDayHeader::build(const Appearance& appearance,
                                                 const std::shared_ptr<UIColor>& textColor, std::string weekday,
                                                 std::string date)
{
    auto header = std::make_shared<UIView>(CGRectZero);
    header->setBackgroundColor(appearance.backgroundColor);
    header->addSubview(makeLabel(WeekdayLabelTag, appearance, textColor, std::move(weekday)));
    header->addSubview(makeLabel(DateLabelTag, appearance, textColor, std::move(date)));
    header->addSubview(makeLine(SeparatorLineTag, appearance.separatorColor));
    header->addSubview(makeLine(SeparatorShadowTag, UIColor::blackColor()));
    return header;
}

void CalendarDayHeader::layout(UIView& header, CGFloat width, CGFloat height, CGFloat timeWidth, bool showsSeparator)
{
    header.setFrame(CGRectMake(0, 0, width, height));
    if (auto weekday = header.viewWithTag(WeekdayLabelTag))
        weekday->setFrame(CGRectMake(0, 0, timeWidth, height));
    // The date starts 8 points past the time column and stops 8 points short of the right edge:
    // with width 320 and timeWidth 60 it gets x 68 and width 244.
    if (auto date = header.viewWithTag(DateLabelTag))
        date->setFrame(CGRectMake(timeWidth + 8, 0, width - (timeWidth + 8) - 8, height));

    auto line = header.viewWithTag(SeparatorLineTag);
    auto shadow = header.viewWithTag(SeparatorShadowTag);
    if (showsSeparator) {
        if (line)
            line->setFrame(CGRectMake(8, 0, width - 16, 1));
        // One point right of and below the line, at the same length: at width 320 the line runs
        // from 8 to 312 and the shadow from 9 to 313.
        if (shadow)
            shadow->setFrame(CGRectMake(9, 1, width - 16, 1));
    }
    // Set on both paths, so that a header laid out without a separator shows its lines again when
    // a later layout asks for one.
    if (line)
        line->setHidden(!showsSeparator);
    if (shadow)
        shadow->setHidden(!showsSeparator);
}

}  // namespace dayvane
