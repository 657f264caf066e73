// Builds a small screen with a table of a few rows, as a settings pane
// would, and writes what it shows: a PNG at scale 2 and the JSON view dump.
//
//   table-demo [OUTPUT-FOLDER]      writes table-demo.png and table-demo.json

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UILabel.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UIViewDump.h>
#include <uikit/UIViewRenderer.h>

namespace {

// One table row; checked decides both the text colour and the accessory in cellForRowAtIndexPath.
struct Item {
    std::string title;
    bool checked;
};

// A shopping list in two sections, with a switch row on top.
class ShoppingList : public UITableViewDataSource, public UITableViewDelegate {
public:
    // The switch section plus one section for each list in items_. A further list needs this count
    // and the header titles extended with it.
    int numberOfSectionsInTableView(UITableView&) override { return 3; }
    int numberOfRowsInSection(UITableView&, int section) override
    {
        // Section 0 has no list, so it is answered before the subtraction could give index -1.
        // Section 1 reads items_[0] and has 4 rows, section 2 reads items_[1] and has 2.
        return section == 0 ? 1 : static_cast<int>(items_[static_cast<std::size_t>(section - 1)].size());
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, int section) override
    {
        static const char* titles[] = {nullptr, "Market", "Bakery"};
        // The switch section's null entry becomes "no header" here; building a std::string from a
        // null pointer would be undefined. The index is not checked, so the array needs an entry
        // for each section.
        return titles[section] ? std::optional<std::string>(titles[section]) : std::nullopt;
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) override
    {
        if (indexPath.section() == 0) {
            // The switch row is built anew on each request and never asked for from the reuse
            // queue, so its switch starts out on each time.
            auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "SwitchRow");
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
            cell->textLabel()->setText("Show Prices");
            auto toggle = std::make_shared<UISwitch>(CGRectZero);
            toggle->setOn(true);
            cell->setAccessoryView(toggle);
            return cell;
        }
        // A cell that comes back may still show another row, and none comes back when there is
        // nothing to reuse. The identifier must equal the one given to new cells below, or they
        // would not be found again.
        auto cell = table.dequeueReusableCellWithIdentifier("ItemRow");
        if (!cell)
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "ItemRow");
        const Item& item =
            items_[static_cast<std::size_t>(indexPath.section() - 1)][static_cast<std::size_t>(indexPath.row())];
        cell->textLabel()->setText(item.title);
        // Colour and accessory are set in both cases, not just for checked items: a cell that last
        // showed "Apples" would otherwise keep its checkmark when reused for "Leeks".
        cell->textLabel()->setTextColor(item.checked ? UITableViewCell::checkmarkColor() : UIColor::blackColor());
        cell->setAccessoryType(item.checked ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
        return cell;
    }

private:
    std::vector<std::vector<Item>> items_ = {
        {{"Apples", true}, {"Leeks", false}, {"Goat cheese", true}, {"Walnuts and a very long note about them", false}},
        {{"Rye bread", false}, {"Croissants", true}},
    };
};

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path folder = argc > 1 ? argv[1] : ".";

    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    screen->setBackgroundColor(UIColor::whiteColor());
    auto bar = std::make_shared<UILabel>(CGRectMake(0, 0, 320, 44));
    bar->setBackgroundColor(UIColor::colorWithRed(0.43f, 0.52f, 0.64f, 1));
    bar->setText("Shopping");
    bar->setFont(UIFont::boldSystemFontOfSize(20));
    bar->setTextColor(UIColor::whiteColor());
    bar->setShadowColor(UIColor::colorWithRed(0, 0, 0, 0.5f));
    bar->setShadowOffset(CGSizeMake(0, -1));
    bar->setTextAlignment(UITextAlignmentCenter);
    screen->addSubview(bar);

    // One object answers as data source and delegate. This pointer keeps it alive until main
    // returns, so it is there while the table is drawn and dumped.
    auto list = std::make_shared<ShoppingList>();
    // The table starts where the bar ends and fills the rest of the screen: 480 - 44 = 436.
    auto table = std::make_shared<UITableView>(CGRectMake(0, 44, 320, 436), UITableViewStyleGrouped);
    table->setDataSource(list);
    table->setDelegate(list);
    screen->addSubview(table);

    std::filesystem::path png = folder / "table-demo.png";
    std::filesystem::path json = folder / "table-demo.json";
    // A failed PNG ends the run before the JSON is tried; the paths are printed only when both
    // files were written.
    if (!UIViewRenderer::writePNG(*screen, 2, png.string()))
        return 1;
    if (!UIViewDump::writeJSON(*screen, json.string())) {
        std::fprintf(stderr, "table-demo: could not write %s\n", json.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", png.c_str(), json.c_str());
    return 0;
}
