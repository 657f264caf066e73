// One frame of a 320 x 480 point screen at scale 2 whose table fills it with
// 12 rows in 3 day sections, drawn as the lock-screen list draws them: a
// translucent row background, a tinted dot and three shadowed labels a row,
// two labels a day header. Goal: a frame well under 8 ms, so that a window
// can scroll at 60 frames a second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <coregraphics/CGImage.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UIViewRenderer.h>

namespace {

constexpr CGFloat kHeaderHeight = 20;
constexpr CGFloat kRowHeight = 35;  // 3 × 20 + 12 × 35 = 480

// The caller still has to set the frame and the text. The tag is what cellForRowAtIndexPath later
// finds a row's label by, so it must be unique within the view the label is added to.
std::shared_ptr<UILabel> shadowedLabel(const std::shared_ptr<UIFont>& font, UITextAlignment alignment, int tag)
{
    auto label = std::make_shared<UILabel>();
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setShadowColor(UIColor::blackColor());
    label->setShadowOffset(CGSizeMake(1, 1));
    label->setTextAlignment(alignment);
    label->setTag(tag);
    return label;
}

std::shared_ptr<UIImage> dotImage()
{
    // Zero-filled, so the pixels the loop skips stay fully transparent.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(20 * 20 * 4, 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Measures from 9.5, the middle of pixels 0 to 19, to keep the dot symmetrical. In row
            // 9, x = 0 gives 90.25 + 0.25 = 90.5 and is skipped, while x = 1 gives 72.5 and is
            // filled: the dot is 18 pixels wide.
            if ((x - 9.5) * (x - 9.5) + (y - 9.5) * (y - 9.5) > 90)
                continue;
            std::uint8_t* p = pixels->data() + (y * 20 + x) * 4;
            p[0] = 255;  // alpha, red, green, blue: a red dot
            // Colours are premultiplied, so no channel may exceed the alpha; 230 under 255 keeps
            // to that.
            p[1] = 230;
        }
    }
    // 80 is the bytes in a row: 20 pixels of 4 bytes.
    CGImageRef image =
        CGImageCreate(20, 20, 80, kCGImageAlphaPremultipliedFirst, CGColorSpaceCreateDeviceRGB(), pixels);
    // At scale 2 the 20 pixels make 10 points, the size of the image view's frame in a row, so the
    // dot needs no resizing.
    return UIImage::imageWithCGImage(image, 2);
}

// Serves the table as both data source and delegate. It keeps no data per row: texts are worked
// out from the index path, and the fonts and the dot image are made once and shared by the cells.
class DayList : public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit DayList(int sections) : sections_(sections), dot_(dotImage())
    {
        timeFont_ = UIFont::fontWithName("Helvetica-Bold", 14);
        titleFont_ = UIFont::fontWithName("Helvetica-Bold", 14);
        locationFont_ = UIFont::fontWithName("Helvetica", 12);
    }
    int numberOfSectionsInTableView(UITableView&) override { return sections_; }
    int numberOfRowsInSection(UITableView&, int) override { return 4; }
    CGFloat heightForHeaderInSection(UITableView&, int) override { return kHeaderHeight; }
    CGFloat heightForRowAtIndexPath(UITableView&, NSIndexPath) override { return kRowHeight; }
    // Builds a new view with two labels on each call; unlike the cells, headers aren't taken from
    // a reuse queue here.
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, int section) override
    {
        auto header = std::make_shared<UIView>(CGRectMake(0, 0, table.frame().size.width, kHeaderHeight));
        header->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.6f));
        auto weekday = shadowedLabel(timeFont_, UITextAlignmentRight, 1);
        weekday->setFrame(CGRectMake(0, 0, 60, kHeaderHeight));
        weekday->setText(section % 2 ? "Wed" : "Tue");
        auto date = shadowedLabel(timeFont_, UITextAlignmentLeft, 2);
        date->setFrame(CGRectMake(68, 0, 244, kHeaderHeight));
        date->setText("Dec " + std::to_string(18 + section) + ", 2026");
        header->addSubview(weekday);
        header->addSubview(date);
        return header;
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) override
    {
        // The identifier must match the one given to the new cell below, or a cell put back in the
        // queue would not be found again.
        auto cell = table.dequeueReusableCellWithIdentifier("LabelCell");
        // What is the same in every row is set up only here, when there is no cell to reuse;
        // frames and texts are set below on each call, since a reused cell still shows its former
        // row.
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "LabelCell");
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
            cell->contentView()->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.4f));
            auto dot = std::make_shared<UIImageView>(dot_);
            dot->setTag(1);
            dot->setFrame(CGRectMake(2, 12, 10, 10));
            cell->contentView()->addSubview(dot);
            cell->contentView()->addSubview(shadowedLabel(timeFont_, UITextAlignmentRight, 2));
            cell->contentView()->addSubview(shadowedLabel(titleFont_, UITextAlignmentLeft, 3));
            cell->contentView()->addSubview(shadowedLabel(locationFont_, UITextAlignmentLeft, 4));
        }
        CGFloat width = table.frame().size.width;
        // The casts are unchecked, so tags 2 to 4 must stay on labels; tag 1 is the dot's image
        // view.
        auto time = std::static_pointer_cast<UILabel>(cell->contentView()->viewWithTag(2));
        auto title = std::static_pointer_cast<UILabel>(cell->contentView()->viewWithTag(3));
        auto location = std::static_pointer_cast<UILabel>(cell->contentView()->viewWithTag(4));
        time->setFrame(CGRectMake(0, 0, 60, kRowHeight));
        // At a width of 320 the title spans 68 to 312, in line with the header's date. Down the
        // row it takes 2 to 19 and the location 19 to 34, within the 35 points.
        title->setFrame(CGRectMake(68, 2, width - 76, 17));
        location->setFrame(CGRectMake(68, 19, width - 76, 15));
        time->setText(std::to_string(9 + indexPath.row()) + ":30");
        title->setText("Meeting about the quarterly numbers, row " + std::to_string(indexPath.row()));
        // Section 2, row 3 gives "Room 123".
        location->setText("Room " + std::to_string(100 + indexPath.section() * 10 + indexPath.row()));
        return cell;
    }

private:
    int sections_;
    std::shared_ptr<UIImage> dot_;
    std::shared_ptr<UIFont> timeFont_, titleFont_, locationFont_;
};

struct Screen {
    explicit Screen(int sections) : list(std::make_shared<DayList>(sections))
    {
        root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
        // Opaque, and as large as the screen, so each frame paints over the last one in the reused
        // context. The clear table and the translucent rows and headers blend with this colour.
        root->setBackgroundColor(UIColor::colorWithRed(0.15f, 0.25f, 0.4f, 1));
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
        table->setBackgroundColor(UIColor::clearColor());
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        table->setDataSource(list);
        table->setDelegate(list);
        root->addSubview(table);
        // Lays out before the timed loops start, and before BM_RenderScrollingTable reads the
        // content's height.
        root->layoutIfNeeded();
    }
    // Declared first and so released last, after the views that were given it as data source and
    // delegate.
    std::shared_ptr<DayList> list;
    std::shared_ptr<UIView> root;
    std::shared_ptr<UITableView> table;
};

// Nothing changes between iterations, so this times drawing alone, into one context of 640 x 960
// pixels.
void BM_RenderFullTable(benchmark::State& state)
{
    Screen screen(3);
    UIRenderContext context(CGSizeMake(320, 480), 2);
    for (auto _ : state) {
        UIViewRenderer::render(*screen.root, context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderFullTable)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// While scrolling: each frame moves the content, so rows come and go through the reuse queue.
void BM_RenderScrollingTable(benchmark::State& state)
{
    // A section is 20 + 4 × 35 = 160 points high, so 30 of them make 4800 points, ten screens.
    Screen screen(30);
    UIRenderContext context(CGSizeMake(320, 480), 2);
    CGFloat offset = 0;
    // The largest offset that still fills the screen with content: 4800 - 480 = 4320.
    CGFloat end = screen.table->contentSize().height - 480;
    for (auto _ : state) {
        // At 7 points a frame, a 35-point row passes in five frames. The offset climbs to 4319;
        // the next step would be 4326, past the end, so it returns to 0, and that one frame
        // replaces all the visible rows at once.
        offset = offset + 7 > end ? 0 : offset + 7;
        screen.table->setContentOffset(CGPointMake(0, offset));
        UIViewRenderer::render(*screen.root, context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderScrollingTable)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
