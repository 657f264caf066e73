/*
 * Makes and fills the geometry of one list row. A row starts either in build, which creates the
 * cell and tags its parts, or in partsOf, which collects those parts again from a reused cell;
 * both give the same struct of shared pointers. layout then sets the cell's frame and the labels,
 * and showDot, which reads that frame, has to come after it.
 */
#include "plugin/view/CalendarEventCell.h"

#include <string>

#include <uikit/UIImage.h>

namespace dayvane {

namespace {

std::shared_ptr<UILabel> makeLabel(int tag, std::shared_ptr<UIFont> font, UITextAlignment alignment)
{
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setTag(tag);
    label->setFont(std::move(font));
    label->setShadowColor(UIColor::blackColor());
    label->setShadowOffset(CGSizeMake(1, 1));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(alignment);
    return label;
}

// Gives null both when no view has the tag and when the view that has it is of another type, so
// one null check in partsOf covers both cases.
template <typename View> std::shared_ptr<View> partWithTag(UIView& contentView, int tag)
{
    return std::dynamic_pointer_cast<View>(contentView.viewWithTag(tag));
}

}  // namespace

CalendarEventCell CalendarEventCell::build(const Appearance& appearance)
{
    CalendarEventCell parts;
    parts.cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(kReuseIdentifier));
    parts.cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    const std::shared_ptr<UIView>& content = parts.cell->contentView();
    content->setBackgroundColor(appearance.backgroundColor);

    parts.dotView = std::make_shared<UIImageView>(CGRectZero);
    parts.dotView->setTag(DotViewTag);
    parts.dotView->setBackgroundColor(UIColor::clearColor());
    parts.timeLabel = makeLabel(TimeLabelTag, appearance.timeFont, UITextAlignmentRight);
    parts.titleLabel = makeLabel(TitleLabelTag, appearance.titleFont, UITextAlignmentLeft);
    parts.locationLabel = makeLabel(LocationLabelTag, appearance.locationFont, UITextAlignmentLeft);
    content->addSubview(parts.dotView);
    content->addSubview(parts.timeLabel);
    content->addSubview(parts.titleLabel);
    content->addSubview(parts.locationLabel);
    return parts;
}

std::optional<CalendarEventCell> CalendarEventCell::partsOf(const std::shared_ptr<UITableViewCell>& cell)
{
    if (!cell)
        return std::nullopt;
    UIView& content = *cell->contentView();
    CalendarEventCell parts{cell, partWithTag<UIImageView>(content, DotViewTag),
                            partWithTag<UILabel>(content, TimeLabelTag), partWithTag<UILabel>(content, TitleLabelTag),
                            partWithTag<UILabel>(content, LocationLabelTag)};
    if (!parts.dotView || !parts.timeLabel || !parts.titleLabel || !parts.locationLabel)
        return std::nullopt;
    return parts;
}

void CalendarEventCell::layout(const Metrics& metrics, CGFloat width, bool showsLocation)
{
    // The text column uses the same 8-point margins as the date in the day header, so titles and
    // dates line up: timeWidth 60 and width 320 give x 68 and w 244.
    CGFloat x = metrics.timeWidth + 8;
    CGFloat w = width - (x + 8);
    if (showsLocation) {
        cell->setFrame(CGRectMake(0, 0, width, metrics.cellHeight));
        timeLabel->setFrame(CGRectMake(0, 0, metrics.timeWidth, metrics.cellHeight));
        // This is above 0 when the cell is taller than its two lines, as with a large time font:
        // cell 40, title 20 and location 16 give y 2, and the location starts at 22.
        CGFloat y = (metrics.cellHeight - metrics.titleLabelHeight - metrics.locationLabelHeight) / 2;
        titleLabel->setFrame(CGRectMake(x, y, w, metrics.titleLabelHeight));
        locationLabel->setFrame(CGRectMake(x, y + metrics.titleLabelHeight, w, metrics.locationLabelHeight));
        locationLabel->setHidden(false);
    } else {
        cell->setFrame(CGRectMake(0, 0, width, metrics.cellHeightNoLocation));
        timeLabel->setFrame(CGRectMake(0, 0, metrics.timeWidth, metrics.cellHeightNoLocation));
        titleLabel->setFrame(CGRectMake(x, 0, w, metrics.cellHeightNoLocation));
        // A reused cell may still have the location frame of its former row, so it is cleared as
        // well as hidden.
        locationLabel->setFrame(CGRectZero);
        locationLabel->setHidden(true);
    }
}

void CalendarEventCell::showDot(const std::shared_ptr<UIImage>& image)
{
    // The dot takes its place from the cell's frame, which layout has just put at 0, 0 with the
    // row's height: a row 40 high and an image 10 high give y 15.
    CGRect row = cell->frame();
    CGSize size = image->size();
    dotView->setFrame(
        CGRectMake(row.origin.x + 2, row.origin.y + (row.size.height - size.height) / 2, size.width, size.height));
    dotView->setImage(image);
    dotView->setHidden(false);
}

void CalendarEventCell::hideDot()
{
    // The image stays set; showDot replaces it before the dot is shown again.
    dotView->setHidden(true);
}

}  // namespace dayvane
