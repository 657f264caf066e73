/*
 * Fills a one-section table from the two parallel lists of FontNameConverter, so a row number is
 * also the index into both. On each showing the stored name is read through the specifier that
 * opened the pane, turned into _checkedIndex and followed by a reload, from which
 * cellForRowAtIndexPath draws the mark. A tap stores the font name and moves the mark by hand on
 * the cells that are present, without a reload. The table exists only after internalInit, so the
 * appearance methods test for it first.
 */
#include "settings-bundle/FontListController.h"

#include <algorithm>
#include <vector>

#include <foundation/NSNotFound.h>
#include <foundation/PlistValue.h>
#include <runtime/ObjcClassRegistrar.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UILabel.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

#include "settings-bundle/FontNameConverter.h"
#include "settings-bundle/HostListController.h"

namespace dayvane {

namespace {

const ObjcClassRegistrar registrar(FontListController::className, LocalizedListController::className,
                                   [](ObjcClass& cls) { PSListController::addFactory<FontListController>(cls); });

}  // namespace

std::shared_ptr<PSListController> FontListController::init()
{
    std::shared_ptr<PSListController> made = LocalizedListController::init();
    internalInit(CGRectNull);
    return made;
}

std::shared_ptr<PSListController> FontListController::initForContentSize(CGSize size)
{
    std::shared_ptr<PSListController> made = LocalizedListController::initForContentSize(size);
    internalInit(CGRectMake(0, 0, size.width, size.height));
    return made;
}

// Makes the table, ties it to this pane and loads it once. On a new pane _checkedIndex is still 0
// here, so the mark stands on the first row until viewWillAppear has looked up the stored font.
void FontListController::internalInit(CGRect rect)
{
    _tableView = std::make_shared<UITableView>(rect, UITableViewStyleGrouped);
    // The table holds its source and delegate weakly: none for a pane that
    // no shared_ptr holds, which then shows an empty table.
    std::shared_ptr<FontListController> pane = std::dynamic_pointer_cast<FontListController>(self());
    _tableView->setDelegate(pane);
    _tableView->setDataSource(pane);
    _tableView->reloadData();
}

const PSSpecifierArray& FontListController::specifiers()
{
    // Bypasses the base's loading: an empty array is put in place on the first call and handed
    // back from then on.
    if (!_specifiers)
        _specifiers.emplace();
    return *_specifiers;
}

std::string FontListController::title() const
{
    const std::shared_ptr<PSSpecifier>& opener = specifier();
    const std::string* label = opener ? opener->propertyForKey("label").text() : nullptr;
    return label ? localizedString(*label) : std::string();
}

std::shared_ptr<UIView> FontListController::view()
{
    return _tableView;
}

void FontListController::viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source)
{
    LocalizedListController::viewWillBecomeVisible(source);
    // The refresh runs here without waiting for the host's own viewWillAppear. If both come, the
    // second repeats the lookup, the scroll and the reload.
    viewWillAppear(false);
}

void FontListController::viewWillAppear(bool animated)
{
    // Only the base call depends on the host having the selector; the refresh below runs either
    // way.
    if (hostListControllerImplements("viewWillAppear:"))
        LocalizedListController::viewWillAppear(animated);
    PlistValue stored = readPreferenceValue(specifier());
    const std::vector<std::string>& fontNames = FontNameConverter::instance().fontNames();
    auto found = stored.text() ? std::find(fontNames.begin(), fontNames.end(), *stored.text()) : fontNames.end();
    // A stored "ArialMT" is entry 3, so row 3 gets the mark. A missing or unlisted name gives
    // NSNotFound, which matches no row of the table.
    _checkedIndex = found == fontNames.end() ? NSNotFound : static_cast<std::int32_t>(found - fontNames.begin());
    if (!_tableView)
        return;
    // Without a match there is no row to scroll to, and the table keeps its position.
    if (found != fontNames.end())
        _tableView->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(_checkedIndex, 0),
                                           UITableViewScrollPositionMiddle, false);
    _tableView->reloadData();
}

void FontListController::viewDidAppear(bool animated)
{
    if (_tableView)
        _tableView->reloadData();
    LocalizedListController::viewDidAppear(animated);
}

int FontListController::numberOfSectionsInTableView(UITableView&)
{
    return 1;
}

int FontListController::numberOfRowsInSection(UITableView&, int)
{
    return static_cast<int>(FontNameConverter::instance().formattedFontNames().size());
}

CGFloat FontListController::heightForRowAtIndexPath(UITableView& tableView, NSIndexPath)
{
    return tableView.rowHeight();
}

std::shared_ptr<UIColor> FontListController::checkedTextColor()
{
    // The components are 50, 79 and 133 out of 255, about 0.20, 0.31 and 0.52: a dark blue.
    return UIColor::colorWithRed(50 / 255.0f, 79 / 255.0f, 133 / 255.0f, 1);
}

// Sets colour and accessory in both cases, because a reused cell still carries the look of the row
// it showed before.
void FontListController::setChecked(UITableViewCell& cell, bool checked)
{
    cell.textLabel()->setTextColor(checked ? checkedTextColor() : UIColor::blackColor());
    cell.setAccessoryType(checked ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
}

std::shared_ptr<UITableViewCell> FontListController::cellForRowAtIndexPath(UITableView& tableView,
                                                                           NSIndexPath indexPath)
{
    std::shared_ptr<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(kReuseIdentifier);
    if (!cell)
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(kReuseIdentifier));
    int row = indexPath.row();
    setChecked(*cell, row == _checkedIndex);
    const FontNameConverter& converter = FontNameConverter::instance();
    const std::vector<std::string>& formattedNames = converter.formattedFontNames();
    // A row outside the list gets no text or font here. The sign is tested first, since the cast
    // would turn -1 into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= formattedNames.size())
        return cell;
    const std::string& formatted = formattedNames[static_cast<std::size_t>(row)];
    std::optional<std::string> fontName = converter.fontName(formatted);
    const std::shared_ptr<UILabel>& label = cell->textLabel();
    std::shared_ptr<UIFont> current = label->font();
    // Keeps the point size the label already has, so that only the typeface changes; a label
    // without a font takes the default size.
    CGFloat size = current ? current->pointSize() : UILabel::defaultFontSize;
    // None where the device lacks the font: the label then draws in its default font.
    label->setFont(fontName ? UIFont::fontWithName(*fontName, size) : nullptr);
    label->setText(formatted);
    return cell;
}

void FontListController::didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath)
{
    // Drops the highlight at once; the choice is shown by the check mark and the text colour
    // instead.
    tableView.deselectRowAtIndexPath(indexPath, false);
    const std::vector<std::string>& fontNames = FontNameConverter::instance().fontNames();
    int row = indexPath.row();
    if (row < 0 || static_cast<std::size_t>(row) >= fontNames.size())
        return;
    // What is stored is the platform name, not the text on the row: a tap on row 3, "Arial",
    // stores "ArialMT".
    setPreferenceValue(PlistValue(fontNames[static_cast<std::size_t>(row)]), specifier());
    // Rows off screen take their state from cellForRowAtIndexPath when they come back.
    if (std::shared_ptr<UITableViewCell> previous =
            tableView.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(_checkedIndex, 0)))
        setChecked(*previous, false);
    // Marking comes after clearing: when the checked row is tapped again, both lookups name the
    // same cell, and the reverse order would leave it unmarked.
    if (std::shared_ptr<UITableViewCell> chosen = tableView.cellForRowAtIndexPath(indexPath))
        setChecked(*chosen, true);
    // Changed last, because finding the previous cell above needs the old index. Cells drawn from
    // now on use the new one.
    _checkedIndex = row;
}

}  // namespace dayvane
