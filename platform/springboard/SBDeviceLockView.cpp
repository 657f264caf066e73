/*
 * Builds the passcode keypad's views once and places them at each layout. initWithFrame creates
 * the title, the entry boxes and the keys without frames, keeps them in members and adds them as
 * subviews; layoutSubviews then derives their frames from the current bounds. It indexes boxes and
 * keys by the same constants that filled them, so initWithFrame has to run first.
 */
#include <springboard/SBDeviceLockView.h>

#include <array>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UILabel.h>

namespace {

constexpr int kEntryBoxes = 4;
constexpr int kKeyColumns = 3;
constexpr int kKeyRows = 4;
constexpr CGFloat kKeyHeight = 54;
// Listed row by row from the top left; layoutSubviews relies on this order to find a key's place.
constexpr std::array<std::string_view, kKeyColumns* kKeyRows> kKeyTitles = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "Emergency Call", "0", "Delete",
};

}  // namespace

SBDeviceLockView::SBDeviceLockView() = default;

std::shared_ptr<SBDeviceLockView> SBDeviceLockView::initWithFrame(CGRect frame)
{
    if (!UIView::initWithFrame(frame))
        return nullptr;
    setBackgroundColor(UIColor::colorWithRed(0.05f, 0.06f, 0.09f, 0.88f));
    setOpaque(false);

    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setText("Enter Passcode");
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(20));
    titleLabel_->setTextColor(UIColor::whiteColor());
    titleLabel_->setTextAlignment(UITextAlignmentCenter);
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setOpaque(false);
    addSubview(titleLabel_);

    for (int index = 0; index < kEntryBoxes; ++index) {
        auto box = std::make_shared<UIView>();
        box->setBackgroundColor(UIColor::colorWithRed(0.95f, 0.95f, 0.97f, 1));
        entryBoxes_.push_back(box);
        addSubview(box);
    }
    for (std::string_view title : kKeyTitles) {
        auto key = std::make_shared<UILabel>();
        key->setText(std::string(title));
        // One character means a digit key, with large dark text on a light ground; the two word
        // keys get small white text on a darker one.
        bool digit = title.size() == 1;
        key->setFont(digit ? UIFont::boldSystemFontOfSize(26) : UIFont::boldSystemFontOfSize(13));
        key->setTextColor(digit ? UIColor::colorWithRed(0.1f, 0.1f, 0.12f, 1) : UIColor::whiteColor());
        key->setTextAlignment(UITextAlignmentCenter);
        key->setBackgroundColor(digit ? UIColor::colorWithRed(0.86f, 0.87f, 0.9f, 1)
                                      : UIColor::colorWithRed(0.32f, 0.34f, 0.4f, 1));
        keys_.push_back(key);
        addSubview(key);
    }
    // No subview has a frame yet; layoutSubviews gives them theirs.
    setNeedsLayout();
    return std::static_pointer_cast<SBDeviceLockView>(shared_from_this());
}

void SBDeviceLockView::layoutSubviews()
{
    CGRect area = bounds();
    CGFloat width = area.size.width;
    titleLabel_->setFrame(CGRectMake(0, 40, width, 28));

    constexpr CGFloat boxSize = 52;
    constexpr CGFloat boxGap = 12;
    // Four boxes and three gaps take 4 * 52 + 3 * 12 = 244 points, so a width of 320 leaves 38 on
    // either side.
    CGFloat boxesWidth = kEntryBoxes * boxSize + (kEntryBoxes - 1) * boxGap;
    CGFloat boxX = (width - boxesWidth) / 2;
    for (int index = 0; index < kEntryBoxes; ++index)
        entryBoxes_[index]->setFrame(CGRectMake(boxX + index * (boxSize + boxGap), 84, boxSize, boxSize));

    // The keys fill the bottom of the screen, one point between them.
    CGFloat keyWidth = (width - (kKeyColumns - 1)) / kKeyColumns;
    // With a height of 480 the top row starts at 480 - 216 - 3 = 261, and the last row, at 261 + 3
    // * 55 = 426, ends exactly at the bottom edge.
    CGFloat keysTop = area.size.height - kKeyRows * kKeyHeight - (kKeyRows - 1);
    for (int row = 0; row < kKeyRows; ++row) {
        for (int column = 0; column < kKeyColumns; ++column) {
            keys_[row * kKeyColumns + column]->setFrame(
                CGRectMake(column * (keyWidth + 1), keysTop + row * (kKeyHeight + 1), keyWidth, kKeyHeight));
        }
    }
}
