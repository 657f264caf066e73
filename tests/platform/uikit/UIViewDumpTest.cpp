/*
 * Compares the JSON dump of view trees with text written out by hand, so that keys, their order,
 * indentation and number format are all pinned. Each test builds a small tree, sets the properties
 * whose output it is after, and asks for the dump in one call; two tests get their tables filled
 * by a data source. Where a whole dump would say too much, the test searches for a fragment
 * instead. The last test writes the same text to a file and checks the log when that fails.
 */
#include <uikit/UIViewDump.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <coregraphics/CGImage.h>
#include <foundation/NSLog.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>
#include <uikit/UISlider.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UITextField.h>

#include "support/TemporaryDirectory.h"

namespace {

// A product's own view class shows its own name.
class DayHeader : public UIView {
public:
    using UIView::UIView;
    std::string_view className() const override { return "DayHeader"; }
};

// Makes an opaque white image of four bytes a pixel, each row width * 4 bytes long. The size in
// points is the pixels divided by the scale: 20 by 16 at scale 2 is dumped as 10 by 8.
std::shared_ptr<UIImage> imageOfPixels(std::size_t width, std::size_t height, CGFloat scale)
{
    auto pixels = std::make_shared<const std::vector<std::uint8_t>>(width * height * 4, 0xFF);
    CGImageRef image =
        CGImageCreate(width, height, width * 4, kCGImageAlphaPremultipliedFirst, CGColorSpaceCreateDeviceRGB(), pixels);
    return UIImage::imageWithCGImage(image, scale);
}

TEST(UIViewDumpFormat, EveryKindOfViewWithExactlyItsKeys)
{
    auto root = std::make_shared<DayHeader>(CGRectMake(0, 0, 320, 44.5f));
    root->setTag(3);
    // 0.1f has no exact binary form, so this checks that the dump writes the short 0.1 and not a
    // long tail of digits. The 44.5 above does the same for a fraction beside whole numbers.
    root->setAlpha(0.1f);
    root->setBackgroundColor(UIColor::colorWithRed(0.2f, 0.4f, 1, 0.5f));

    auto label = std::make_shared<UILabel>(CGRectMake(8, 0, 100, 20));
    // Covers three cases of text: quotes and the line break must be escaped, while the accented
    // letters go through as they are.
    label->setText("Tue \"12\"\n\u00e9t\u00e9");
    label->setFont(UIFont::fontWithName("Helvetica-Bold", 15));
    label->setShadowColor(UIColor::blackColor());
    label->setShadowOffset(CGSizeMake(1, 1));
    label->setTextAlignment(UITextAlignmentRight);
    label->setHidden(true);
    root->addSubview(label);

    // Made from an image alone, the view takes its frame from it: 10 by 8 points at the origin.
    auto dot = std::make_shared<UIImageView>(imageOfPixels(20, 16, 2));
    root->addSubview(dot);
    // Without an image the key stays in the dump, with null as its value.
    root->addSubview(std::make_shared<UIImageView>(CGRectZero));

    // The size of zero is replaced by the switch's own 79 by 27; the slider below likewise gets
    // its height of 23.
    auto toggle = std::make_shared<UISwitch>(CGRectMake(200, 8, 0, 0));
    toggle->setOn(true);
    toggle->setEnabled(false);
    root->addSubview(toggle);

    auto slider = std::make_shared<UISlider>(CGRectMake(10, 10, 100, 0));
    // The maximum is raised before the value is set, since the value is held within the range of
    // the moment.
    slider->setMaximumValue(2);
    slider->setValue(0.25f);
    root->addSubview(slider);
    auto field = std::make_shared<UITextField>(CGRectMake(10, 40, 100, 20));
    field->setText("Ann \"B\"");
    field->setEnabled(false);
    root->addSubview(field);
    root->addSubview(std::make_shared<UITextField>(CGRectZero));
    // The field was added without a name of its own, so it is reached as the last subview; nothing
    // may be added between these lines.
    root->subviews().back()->setTag(1);
    std::static_pointer_cast<UITextField>(root->subviews().back())->setPlaceholder("Name");

    const char* expected = R"({
  "class": "DayHeader",
  "tag": 3,
  "frame": [0, 0, 320, 44.5],
  "hidden": false,
  "alpha": 0.1,
  "backgroundColor": [0.2, 0.4, 1, 0.5],
  "subviews": [
    {
      "class": "UILabel",
      "tag": 0,
      "frame": [8, 0, 100, 20],
      "hidden": true,
      "alpha": 1,
      "backgroundColor": null,
      "text": "Tue \"12\"\n)"
                           "\u00e9t\u00e9"
                           R"(",
      "textColor": [0, 0, 0, 1],
      "font": {
        "name": "Helvetica-Bold",
        "size": 15
      },
      "textAlignment": 2,
      "shadowColor": [0, 0, 0, 1],
      "shadowOffset": [1, 1],
      "subviews": []
    },
    {
      "class": "UIImageView",
      "tag": 0,
      "frame": [0, 0, 10, 8],
      "hidden": false,
      "alpha": 1,
      "backgroundColor": null,
      "image": {
        "width": 10,
        "height": 8
      },
      "subviews": []
    },
    {
      "class": "UIImageView",
      "tag": 0,
      "frame": [0, 0, 0, 0],
      "hidden": false,
      "alpha": 1,
      "backgroundColor": null,
      "image": null,
      "subviews": []
    },
    {
      "class": "UISwitch",
      "tag": 0,
      "frame": [200, 8, 79, 27],
      "hidden": false,
      "alpha": 1,
      "backgroundColor": null,
      "on": true,
      "enabled": false,
      "subviews": []
    },
    {
      "class": "UISlider",
      "tag": 0,
      "frame": [10, 10, 100, 23],
      "hidden": false,
      "alpha": 1,
      "backgroundColor": null,
      "value": 0.25,
      "minimumValue": 0,
      "maximumValue": 2,
      "enabled": true,
      "subviews": []
    },
    {
      "class": "UITextField",
      "tag": 0,
      "frame": [10, 40, 100, 20],
      "hidden": false,
      "alpha": 1,
      "backgroundColor": null,
      "text": "Ann \"B\"",
      "placeholder": null,
      "enabled": false,
      "subviews": []
    },
    {
      "class": "UITextField",
      "tag": 1,
      "frame": [0, 0, 0, 0],
      "hidden": false,
      "alpha": 1,
      "backgroundColor": null,
      "text": "",
      "placeholder": "Name",
      "enabled": true,
      "subviews": []
    }
  ]
}
)";
    // An exact comparison, so the line break after the last brace counts too.
    EXPECT_EQ(UIViewDump::JSONForView(*root), expected);
}

class TwoRows : public UITableViewDataSource {
public:
    int numberOfRowsInSection(UITableView&, int) override { return 2; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override
    {
        // Row 0 is the false case of both conditions: it gets the identifier and the check mark,
        // which is dumped as accessory type 3. Row 1 shows a null identifier and type 0.
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, indexPath.row() ? "" : "FontsRow");
        cell->setAccessoryType(indexPath.row() ? UITableViewCellAccessoryNone : UITableViewCellAccessoryCheckmark);
        return cell;
    }
};

TEST(UIViewDumpFormat, TablesShowTheirOffsetSizeVisibleRowsAndCells)
{
    auto source = std::make_shared<TwoRows>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 100, 50));
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // With the colour taken away, the background is dumped as null.
    table->setBackgroundColor(nullptr);
    table->setDataSource(source);
    // The table shows 10 to 60 of its content, which touches both rows, 0 to 44 and 44 to 88. The
    // test never asks for a layout itself, yet expects the cells to be there.
    table->setContentOffset(CGPointMake(0, 10));

    // Cell frames are in content coordinates: row 1 stays at y 44 although the table is scrolled
    // by 10. The check mark takes 34 points from the first cell, leaving its content view 66 of
    // 100.
    const char* expected = R"({
  "class": "UITableView",
  "tag": 0,
  "frame": [0, 0, 100, 50],
  "hidden": false,
  "alpha": 1,
  "backgroundColor": null,
  "contentOffset": [0, 10],
  "contentSize": [100, 88],
  "visibleRows": [
    [0, 0],
    [0, 1]
  ],
  "subviews": [
    {
      "class": "UITableViewCell",
      "tag": 0,
      "frame": [0, 0, 100, 44],
      "hidden": false,
      "alpha": 1,
      "backgroundColor": null,
      "reuseIdentifier": "FontsRow",
      "accessoryType": 3,
      "subviews": [
        {
          "class": "UIView",
          "tag": 0,
          "frame": [0, 0, 66, 44],
          "hidden": false,
          "alpha": 1,
          "backgroundColor": null,
          "subviews": []
        }
      ]
    },
    {
      "class": "UITableViewCell",
      "tag": 0,
      "frame": [0, 44, 100, 44],
      "hidden": false,
      "alpha": 1,
      "backgroundColor": null,
      "reuseIdentifier": null,
      "accessoryType": 0,
      "subviews": [
        {
          "class": "UIView",
          "tag": 0,
          "frame": [0, 0, 100, 44],
          "hidden": false,
          "alpha": 1,
          "backgroundColor": null,
          "subviews": []
        }
      ]
    }
  ]
}
)";
    EXPECT_EQ(UIViewDump::JSONForView(*table), expected);
}

// A settings row: a dot, a gray name and a switch as the accessory view,
// which the dump shows as the cell's last subview with its state.
class SwitchRow : public UITableViewDataSource {
public:
    int numberOfRowsInSection(UITableView&, int) override { return 1; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath) override
    {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "CalendarsRow");
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        // Takes its own size despite the empty frame, so the cell has a real width to lay out
        // around.
        auto toggle = std::make_shared<UISwitch>(CGRectZero);
        toggle->setOn(true);
        toggle->setEnabled(false);
        cell->setAccessoryView(toggle);
        // 20 pixels at scale 2 make 10 points, centred in the 44 point row at (44 - 10) / 2 = 17.
        cell->imageView()->setImage(imageOfPixels(20, 20, 2));
        cell->textLabel()->setText("Work");
        cell->textLabel()->setTextColor(UIColor::grayColor());
        return cell;
    }
};

TEST(UIViewDumpFormat, ACellShowsItsImageItsLabelAndItsAccessorySwitch)
{
    auto source = std::make_shared<SwitchRow>();
    // The grouped table puts its first row 10 points down, so the cell is expected at y 10.
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 64), UITableViewStyleGrouped);
    table->setDataSource(source);
    std::string json = UIViewDump::JSONForView(*table);
    // The widths add up from the left: the content view starts at 10 and is 201 wide, a gap of 10
    // leads to the switch at 221, and that ends at 300. Inside, the label starts at 30, after the
    // image and two gaps, and its 161 points leave 10 free at the right.
    const char* cell = R"(
    {
      "class": "UITableViewCell",
      "tag": 0,
      "frame": [0, 10, 320, 44],
      "hidden": false,
      "alpha": 1,
      "backgroundColor": null,
      "reuseIdentifier": "CalendarsRow",
      "accessoryType": 0,
      "subviews": [
        {
          "class": "UIView",
          "tag": 0,
          "frame": [10, 0, 201, 44],
          "hidden": false,
          "alpha": 1,
          "backgroundColor": null,
          "subviews": [
            {
              "class": "UIImageView",
              "tag": 0,
              "frame": [10, 17, 10, 10],
              "hidden": false,
              "alpha": 1,
              "backgroundColor": null,
              "image": {
                "width": 10,
                "height": 10
              },
              "subviews": []
            },
            {
              "class": "UILabel",
              "tag": 0,
              "frame": [30, 0, 161, 44],
              "hidden": false,
              "alpha": 1,
              "backgroundColor": null,
              "text": "Work",
              "textColor": [0.5, 0.5, 0.5, 1],
              "font": {
                "name": "Helvetica-Bold",
                "size": 20
              },
              "textAlignment": 0,
              "shadowColor": null,
              "shadowOffset": [0, -1],
              "subviews": []
            }
          ]
        },
        {
          "class": "UISwitch",
          "tag": 0,
          "frame": [221, 9, 79, 27],
          "hidden": false,
          "alpha": 1,
          "backgroundColor": null,
          "on": true,
          "enabled": false,
          "subviews": []
        }
      ]
    })";
    // Searching for the fragment leaves the table's own keys out of it, but the leading line break
    // and spaces still fix how deep the cell is nested.
    EXPECT_NE(json.find(cell), std::string::npos) << json;
}

TEST(UIViewDumpFormat, ControlCharactersAreEscapedAndUndefinedNumbersAreNull)
{
    // JSON has no way to write infinity, so the width must come out as null.
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, std::numeric_limits<float>::infinity(), 1));
    // The literal is split after \x01 because a hex escape takes in as many digits as follow, and
    // b is one. The length of 6 counts a, the control character, b, the tab, c and one backslash.
    label->setText(std::string("a\x01"
                               "b\tc\\",
                               6));
    label->setTextColor(nullptr);
    std::string json = UIViewDump::JSONForView(*label);
    // The tab has a short escape and the backslash is doubled; the other control character needs
    // the four-digit form.
    EXPECT_NE(json.find(R"("text": "a\u0001b\tc\\")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("frame": [0, 0, null, 1])"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("textColor": null)"), std::string::npos) << json;
    // No font was set on this label, and the key is still written.
    EXPECT_NE(json.find(R"("font": null)"), std::string::npos) << json;
}

TEST(UIViewDumpFiles, WritesTheDumpOrSaysWhyNot)
{
    TemporaryDirectory folder;
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    root->addSubview(std::make_shared<UILabel>(CGRectMake(0, 0, 10, 5)));
    const std::filesystem::path path = folder.path() / "dump.json";
    // Stops the test on failure, as the file read next would not be there.
    ASSERT_TRUE(UIViewDump::writeJSON(*root, path.string()));
    EXPECT_EQ(readWholeFile(path), UIViewDump::JSONForView(*root));

    // Has to exist before the failing write, so that the message is caught.
    LogCapture log;
    // The folder in between is not created, so the write has nowhere to go.
    const std::filesystem::path missing = folder.path() / "missing" / "dump.json";
    EXPECT_FALSE(UIViewDump::writeJSON(*root, missing.string()));
    // The message names the full path and the step that failed, which is making a temporary file
    // and not the dump itself.
    EXPECT_TRUE(log.contains("UIViewDump: could not write " + missing.string() + ": cannot make a temporary file"))
        << testing::PrintToString(log.lines());
}

}  // namespace
