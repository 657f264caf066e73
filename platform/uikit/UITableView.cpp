/*
 * Asks a data source and a delegate for counts, titles and heights, turns them into section tops
 * and row offsets, and keeps cells in place only for the rows the bounds show. Many changes just
 * raise needsReload_ or cellsStale_ and ask for a layout; layoutSubviews() or a query then does
 * the work. Loading has to come first, because the geometry that picks the cells is read from
 * sections_. While updating_ is set the table may be calling out, so a reload asked for then is
 * put off. Cells that scroll away are queued by identifier for reuse.
 */
#include <uikit/UITableView.h>

#include <algorithm>
#include <cmath>
#include <set>

#include <foundation/NSLog.h>
#include <uikit/UIColor.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UITableViewHeaderFooterView.h>

namespace {

constexpr CGFloat groupedInset = 10;
constexpr CGFloat groupedCornerRadius = 8;
constexpr CGFloat groupedTitleHeight = 46;
constexpr CGFloat groupedFooterTitleHeight = 36;

// A height the delegate gave: automatic or a length; nothing negative or undefined.
std::optional<CGFloat> givenHeight(CGFloat height)
{
    // Tested before the range check, so the automatic marker is not taken for a bad length. An
    // empty result leaves the choice to the table, while 0 is a real answer.
    if (height == UITableViewAutomaticDimension)
        return std::nullopt;
    if (!std::isfinite(height) || height < 0)
        return CGFloat(0);
    return height;
}

bool intersectsVertically(const CGRect& a, const CGRect& b)
{
    // Strict on both sides: a rectangle that ends at 100 does not meet one that starts at 100.
    return CGRectGetMinY(a) < CGRectGetMaxY(b) && CGRectGetMaxY(a) > CGRectGetMinY(b);
}

}  // namespace

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame), style_(style), sectionHeaderHeight_(style == UITableViewStyleGrouped ? 10 : 22),
      sectionFooterHeight_(style == UITableViewStyleGrouped ? 10 : 22)
{
    separatorColor_ = UIColor::colorWithRed(0.88f, 0.88f, 0.88f, 1);
    setAlwaysBounceVertical(true);
    if (style == UITableViewStyleGrouped)
        setBackgroundColor(UIColor::colorWithRed(0.773f, 0.8f, 0.831f, 1));
    else
        setBackgroundColor(UIColor::whiteColor());
}

void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource)
{
    // Nothing is asked of the new source here; the first query or layout loads from it.
    dataSource_ = std::move(dataSource);
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate)
{
    std::shared_ptr<UITableViewDelegate> strong = delegate.lock();
    // The scroll view's part is given the same object. A delegate that is already gone locks to
    // null, and the base then gets an empty pointer.
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(strong));
    delegate_ = std::move(delegate);
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style)
{
    separatorStyle_ = style;
    markCellsStale();
}

void UITableView::setSeparatorColor(std::shared_ptr<UIColor> color)
{
    separatorColor_ = std::move(color);
    markCellsStale();
}

void UITableView::markCellsStale()
{
    // Makes the next update run even if the bounds have not moved, which
    // updateVisibleCellsIfNeeded() would otherwise take as nothing to do.
    cellsStale_ = true;
    setNeedsLayout();
}

// Loading

void UITableView::ensureLoaded()
{
    // During an update the queries answer from what is loaded so far, so a callback that asks the
    // table something does not start a second load.
    if (needsReload_ && !updating_)
        reloadData();
}

void UITableView::reloadData()
{
    if (updating_) {
        // Asked from inside a data-source call: once that is done.
        needsReload_ = true;
        return;
    }
    // Holds the table, if a shared pointer owns it, until the method ends, since a callback may
    // release the last outside reference.
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    // The views go before the sections are read anew: they are keyed by index paths that may mean
    // other rows afterwards. The selection is cleared for the same reason.
    dropVisibleViews();
    selected_.reset();
    loadSections();
    markCellsStale();
}

void UITableView::dropVisibleViews()
{
    // Only cells go back to the reuse queue; header and footer views are let go and made again
    // when needed.
    for (auto& [indexPath, cell] : visibleCells_)
        enqueue(cell);
    visibleCells_.clear();
    for (auto& [section, view] : visibleHeaders_)
        view->removeFromSuperview();
    visibleHeaders_.clear();
    for (auto& [section, view] : visibleFooters_)
        view->removeFromSuperview();
    visibleFooters_.clear();
}

void UITableView::loadSections()
{
    // Cleared before the source is called, so a reload requested during the calls raises it again
    // and is not lost.
    needsReload_ = false;
    updating_ = true;
    sections_.clear();
    extras_.clear();
    std::shared_ptr<UITableViewDataSource> source = dataSource();
    std::shared_ptr<UITableViewDelegate> listener = delegate();
    if (source) {
        int count = source->numberOfSectionsInTableView(*this);
        if (count < 0) {
            NSLog("UITableView: the data source gave %d sections; showing none", count);
            count = 0;
        }
        sections_.reserve(static_cast<std::size_t>(count));
        // Sized in full before the loop, because each loadSection() call fills its own element by
        // reference.
        extras_.resize(static_cast<std::size_t>(count));
        for (int index = 0; index < count; ++index)
            sections_.push_back(loadSection(*source, listener.get(), index, extras_[static_cast<std::size_t>(index)]));
    }
    CGFloat top = 0;
    for (auto& section : sections_) {
        // Tops are counted from the first section, not from the top of the content. sectionsTop()
        // is added when a rectangle is made, so a table header of another height needs no reload.
        section.top = top;
        top += section.height();
    }
    updating_ = false;
    updateContentSize();
}

// Reads one section in full. A header or footer height comes from the delegate if it gives one,
// and otherwise from automaticHeight(). Titles and views met on the way are left in `extras` for
// makeSupplementaryView().
UITableView::Section UITableView::loadSection(UITableViewDataSource& source, UITableViewDelegate* listener, int index,
                                              SectionExtras& extras)
{
    Section section;
    section.rows = source.numberOfRowsInSection(*this, index);
    if (section.rows < 0) {
        NSLog("UITableView: the data source gave %d rows in section %d; showing none", section.rows, index);
        section.rows = 0;
    }

    auto automaticHeight = [&](bool header) -> CGFloat {
        std::optional<std::string>& title = header ? extras.headerTitle : extras.footerTitle;
        title = header ? source.titleForHeaderInSection(*this, index) : source.titleForFooterInSection(*this, index);
        CGFloat standard = header ? sectionHeaderHeight_ : sectionFooterHeight_;
        // A title that is not empty settles the height, and the delegate is then not asked for a
        // view here.
        if (title && !title->empty()) {
            // With the grouped standard of 10 a titled header is 10 + 46 - 10 = 46 high and a
            // footer 36; a standard of 20 would give 56 and 46.
            if (style_ == UITableViewStyleGrouped)
                return standard + (header ? groupedTitleHeight : groupedFooterTitleHeight) - 10;
            return standard;
        }
        std::shared_ptr<UIView>& view = header ? extras.headerView : extras.footerView;
        if (listener)
            view = header ? listener->viewForHeaderInSection(*this, index)
                          : listener->viewForFooterInSection(*this, index);
        // A view that has no height of its own yet gets the standard one.
        if (view)
            return view->frame().size.height > 0 ? view->frame().size.height : standard;
        // With neither title nor view, a grouped table keeps the standard gap between sections and
        // a plain one leaves no space.
        return style_ == UITableViewStyleGrouped ? standard : 0;
    };

    std::optional<CGFloat> header =
        listener ? givenHeight(listener->heightForHeaderInSection(*this, index)) : std::nullopt;
    section.headerHeight = header ? *header : automaticHeight(true);
    std::optional<CGFloat> footer =
        listener ? givenHeight(listener->heightForFooterInSection(*this, index)) : std::nullopt;
    section.footerHeight = footer ? *footer : automaticHeight(false);
    // A height from the delegate skips automaticHeight(), so the title has not been read yet and
    // is fetched here.
    if (header && !extras.headerTitle)
        extras.headerTitle = source.titleForHeaderInSection(*this, index);
    if (footer && !extras.footerTitle)
        extras.footerTitle = source.titleForFooterInSection(*this, index);

    // Running sums with one entry more than there are rows: heights 44 and 60 give 0, 44, 104. A
    // row's height is the difference of two neighbours and back() is the height of all rows, which
    // exists even for an empty section.
    section.rowOffsets.reserve(static_cast<std::size_t>(section.rows) + 1);
    section.rowOffsets.push_back(0);
    for (int row = 0; row < section.rows; ++row) {
        std::optional<CGFloat> height;
        if (listener)
            height = givenHeight(listener->heightForRowAtIndexPath(*this, NSIndexPath::indexPathForRow(row, index)));
        // No height is below 0, so the offsets never go down; the binary search in rowsInRect()
        // depends on that order.
        section.rowOffsets.push_back(section.rowOffsets.back() + (height ? *height : std::max<CGFloat>(0, rowHeight_)));
    }
    return section;
}

CGFloat UITableView::sectionsTop() const
{
    return tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
}

void UITableView::updateContentSize()
{
    // Adds up table header, sections and table footer, and places the footer on the way, since its
    // top is known only once the sections are summed.
    CGFloat height = sectionsTop();
    if (!sections_.empty())
        height += sections_.back().top + sections_.back().height();
    if (tableFooterView_) {
        CGRect frame = tableFooterView_->frame();
        tableFooterView_->setFrame(CGRectMake(0, height, bounds().size.width, frame.size.height));
        height += frame.size.height;
    }
    setContentSize(CGSizeMake(bounds().size.width, height));
}

// Geometry

bool UITableView::isValid(NSIndexPath indexPath) const
{
    // The sign is tested before the cast; a negative section would otherwise turn into a huge
    // unsigned number.
    return indexPath.section() >= 0 && static_cast<std::size_t>(indexPath.section()) < sections_.size() &&
           indexPath.row() >= 0 && indexPath.row() < sections_[static_cast<std::size_t>(indexPath.section())].rows;
}

int UITableView::numberOfSections()
{
    ensureLoaded();
    return static_cast<int>(sections_.size());
}

int UITableView::numberOfRowsInSection(int section)
{
    ensureLoaded();
    if (section < 0 || static_cast<std::size_t>(section) >= sections_.size())
        return 0;
    return sections_[static_cast<std::size_t>(section)].rows;
}

CGRect UITableView::rectForSection(int section)
{
    ensureLoaded();
    if (section < 0 || static_cast<std::size_t>(section) >= sections_.size())
        return CGRectZero;
    const Section& s = sections_[static_cast<std::size_t>(section)];
    return CGRectMake(0, sectionsTop() + s.top, bounds().size.width, s.height());
}

CGRect UITableView::rectForHeaderInSection(int section)
{
    // This is the header's place at the top of its section; where it floats while scrolling comes
    // from floatingHeaderRect(). The index is tested again because a bad one gives a zero
    // rectangle that must stay as it is.
    CGRect rect = rectForSection(section);
    if (section >= 0 && static_cast<std::size_t>(section) < sections_.size())
        rect.size.height = sections_[static_cast<std::size_t>(section)].headerHeight;
    return rect;
}

CGRect UITableView::rectForFooterInSection(int section)
{
    CGRect rect = rectForSection(section);
    if (section >= 0 && static_cast<std::size_t>(section) < sections_.size()) {
        CGFloat footer = sections_[static_cast<std::size_t>(section)].footerHeight;
        rect.origin.y = CGRectGetMaxY(rect) - footer;
        rect.size.height = footer;
    }
    return rect;
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath indexPath)
{
    ensureLoaded();
    if (!isValid(indexPath))
        return CGRectZero;
    const Section& s = sections_[static_cast<std::size_t>(indexPath.section())];
    auto row = static_cast<std::size_t>(indexPath.row());
    // Entry row + 1 exists for the last row too, as the offsets have one entry more than the rows.
    return CGRectMake(0, sectionsTop() + s.top + s.headerHeight + s.rowOffsets[row], bounds().size.width,
                      s.rowOffsets[row + 1] - s.rowOffsets[row]);
}

CGRect UITableView::visibleRect() const
{
    // The origin of the bounds is the scroll position, so this is already in content coordinates
    // like the row rectangles.
    return bounds();
}

std::vector<NSIndexPath> UITableView::rowsInRect(CGRect rect) const
{
    std::vector<NSIndexPath> rows;
    if (rect.size.height <= 0 || rect.size.width <= 0)
        return rows;
    CGFloat base = sectionsTop();
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        const Section& s = sections_[index];
        CGFloat rowsTop = base + s.top + s.headerHeight;
        CGFloat rowsBottom = rowsTop + s.rowOffsets.back();
        // Sections lie in ascending order, so once one starts below the rectangle none of the
        // later ones can meet it.
        if (rowsTop >= CGRectGetMaxY(rect))
            break;
        if (rowsBottom <= CGRectGetMinY(rect))
            continue;
        // The first row whose bottom lies below the rectangle's top.
        CGFloat from = CGRectGetMinY(rect) - rowsTop;
        // Skips the leading 0, so the search runs over row bottoms. With offsets 0, 44, 88, 132
        // and `from` at 50 it finds 88, the third entry, which the loop turns into row 1.
        auto first = std::upper_bound(s.rowOffsets.begin() + 1, s.rowOffsets.end(), from);
        for (auto it = first; it != s.rowOffsets.end(); ++it) {
            auto row = static_cast<int>(it - s.rowOffsets.begin()) - 1;
            CGFloat top = rowsTop + *(it - 1);
            if (top >= CGRectGetMaxY(rect))
                break;
            rows.push_back(NSIndexPath::indexPathForRow(row, static_cast<int>(index)));
        }
    }
    return rows;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows()
{
    ensureLoaded();
    return rowsInRect(visibleRect());
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point)
{
    ensureLoaded();
    if (point.x < 0 || point.x >= bounds().size.width)
        return std::nullopt;
    // A thin strip instead of a point, since rowsInRect() returns nothing for a rectangle without
    // height. The exact test follows for each row found.
    std::vector<NSIndexPath> rows = rowsInRect(CGRectMake(0, point.y, bounds().size.width, 0.001f));
    for (const NSIndexPath& indexPath : rows) {
        if (CGRectContainsPoint(rectForRowAtIndexPath(indexPath), point))
            return indexPath;
    }
    return std::nullopt;
}

CGRect UITableView::floatingHeaderRect(int section) const
{
    // The index is not checked here; callers pass one that lies within sections_.
    const Section& s = sections_[static_cast<std::size_t>(section)];
    CGFloat top = sectionsTop() + s.top;
    CGRect rect = CGRectMake(0, top, bounds().size.width, s.headerHeight);
    if (style_ == UITableViewStylePlain) {
        // Stuck at the top while the section is on screen, pushed up by the next one.
        CGFloat visibleTop = bounds().origin.y;
        CGFloat limit = top + s.height() - s.footerHeight - s.headerHeight;
        // A section from 100 to 562 with a 22 point header and no footer has its limit at 540.
        // Scrolled to 50 the header stays at 100, at 300 it sits at 300, and at 550 it is held at
        // 540 and slides out with the section.
        rect.origin.y = std::max(top, std::min(visibleTop, limit));
    }
    return rect;
}

// Cells

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(std::string_view identifier)
{
    auto found = reuseQueue_.find(std::string(identifier));
    // A null result tells the data source to make a cell itself.
    if (found == reuseQueue_.end() || found->second.empty())
        return nullptr;
    std::shared_ptr<UITableViewCell> cell = std::move(found->second.back());
    found->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell)
{
    cell->removeFromSuperview();
    // A cell without an identifier could not be asked for again, so the table just lets go of it.
    if (!cell->reuseIdentifier().empty())
        reuseQueue_[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::updateVisibleCellsIfNeeded()
{
    ensureLoaded();
    // Scrolling changes the origin of the bounds and resizing their size, so one comparison
    // catches both. Lookups made before the next layout thus already see the right cells.
    if (cellsStale_ || bounds() != lastUpdateBounds_)
        updateVisibleCells();
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(NSIndexPath indexPath)
{
    updateVisibleCellsIfNeeded();
    auto found = visibleCells_.find(indexPath);
    return found == visibleCells_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells()
{
    updateVisibleCellsIfNeeded();
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (const auto& [indexPath, cell] : visibleCells_)
        cells.push_back(cell);
    return cells;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell)
{
    updateVisibleCellsIfNeeded();
    for (const auto& [indexPath, visible] : visibleCells_) {
        if (visible.get() == &cell)
            return indexPath;
    }
    return std::nullopt;
}

// Brings the views in line with the bounds: rows that left are queued, new ones are asked for, and
// all that stay are placed anew. Queuing comes first so that the data source can reuse those cells
// in the same pass.
void UITableView::updateVisibleCells()
{
    if (updating_)
        return;
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    updating_ = true;
    // Lowered before any callback runs; if one marks the cells stale again, the mark survives for
    // the next layout.
    cellsStale_ = false;
    lastUpdateBounds_ = bounds();

    std::vector<NSIndexPath> wanted = rowsInRect(visibleRect());
    std::set<NSIndexPath> wantedSet(wanted.begin(), wanted.end());
    for (auto it = visibleCells_.begin(); it != visibleCells_.end();) {
        if (wantedSet.count(it->first)) {
            ++it;
            continue;
        }
        enqueue(it->second);
        it = visibleCells_.erase(it);
    }

    std::shared_ptr<UITableViewDataSource> source = dataSource();
    std::shared_ptr<UITableViewDelegate> listener = delegate();
    for (const NSIndexPath& indexPath : wanted) {
        const Section& section = sections_[static_cast<std::size_t>(indexPath.section())];
        bool last = indexPath.row() == section.rows - 1;
        // Creates an empty slot for a new row. The reference holds while the source is called,
        // because map nodes do not move and a reload is put off while updating_ is set.
        std::shared_ptr<UITableViewCell>& cell = visibleCells_[indexPath];
        bool fresh = !cell;
        if (fresh) {
            if (source)
                cell = source->cellForRowAtIndexPath(*this, indexPath);
            if (!cell) {
                NSLog("UITableView: the data source gave no cell for row %d of section %d", indexPath.row(),
                      indexPath.section());
                // A blank cell fills the slot, so the code below needs no null test and the source
                // is not asked for this row again on each scroll step.
                cell = std::make_shared<UITableViewCell>();
            }
        }
        // Done for cells that stayed as well: the separators, the width or which row is last may
        // have changed since they were placed.
        cell->setTableAppearance(style_, separatorStyle_, separatorColor_, last);
        cell->setFrame(rectForRowAtIndexPath(indexPath));
        if (fresh) {
            // A cell may come from the queue with another row's state, so the selection is set
            // from selected_, the one record that outlives a cell scrolling away.
            cell->setSelected(selected_ == indexPath);
            addSubview(cell);
            if (listener)
                listener->willDisplayCell(*this, *cell, indexPath);
        }
    }

    updateSupplementaryViews(true);
    updateSupplementaryViews(false);

    // Back to front: rows, then the table's header and footer, then the section headers over the rows.
    for (const auto& [indexPath, cell] : visibleCells_)
        bringSubviewToFront(*cell);
    if (tableHeaderView_)
        bringSubviewToFront(*tableHeaderView_);
    if (tableFooterView_)
        bringSubviewToFront(*tableFooterView_);
    for (const auto& [section, view] : visibleFooters_)
        bringSubviewToFront(*view);
    for (const auto& [section, view] : visibleHeaders_)
        bringSubviewToFront(*view);

    // Lowered before the reload, which would otherwise only note the request once more.
    updating_ = false;
    if (needsReload_)
        reloadData();  // asked for meanwhile; the next layout shows it
}

std::shared_ptr<UIView> UITableView::makeSupplementaryView(int section, bool header)
{
    SectionExtras& extras = extras_[static_cast<std::size_t>(section)];
    // The view met while measuring is handed over once. When the section comes back on screen
    // later, the delegate is asked again.
    std::shared_ptr<UIView> view = header ? std::move(extras.headerView) : std::move(extras.footerView);
    if (!view) {
        if (auto listener = delegate())
            view = header ? listener->viewForHeaderInSection(*this, section)
                          : listener->viewForFooterInSection(*this, section);
    }
    const std::optional<std::string>& title = header ? extras.headerTitle : extras.footerTitle;
    // A title is used only if there is no view from the delegate.
    if (!view && title && !title->empty()) {
        view = std::make_shared<UITableViewHeaderFooterView>(
            style_, header ? UITableViewHeaderFooterView::Kind::Header : UITableViewHeaderFooterView::Kind::Footer,
            *title);
    }
    return view;
}

void UITableView::updateSupplementaryViews(bool headers)
{
    auto& visible = headers ? visibleHeaders_ : visibleFooters_;
    CGRect shown = visibleRect();
    std::set<int> wanted;
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        int section = static_cast<int>(index);
        const Section& s = sections_[index];
        // A height of 0 means no header or footer at all, so no view is asked for.
        if ((headers ? s.headerHeight : s.footerHeight) <= 0)
            continue;
        CGRect rect = headers ? floatingHeaderRect(section) : rectForFooterInSection(section);
        if (shown.size.height > 0 && intersectsVertically(rect, shown))
            wanted.insert(section);
    }
    for (auto it = visible.begin(); it != visible.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        it = visible.erase(it);
    }
    for (int section : wanted) {
        auto found = visible.find(section);
        if (found == visible.end()) {
            std::shared_ptr<UIView> view = makeSupplementaryView(section, headers);
            // Nothing is stored for a section without a view, so the next update asks again.
            if (!view)
                continue;
            found = visible.emplace(section, view).first;
            addSubview(view);
        }
        // Set on each update, for views already shown too; this is what makes a floating header
        // follow the scrolling.
        found->second->setFrame(headers ? floatingHeaderRect(section) : rectForFooterInSection(section));
    }
}

// Header and footer of the table

void UITableView::widenTableHeaderAndFooter()
{
    CGFloat width = bounds().size.width;
    if (tableHeaderView_) {
        CGRect frame = tableHeaderView_->frame();
        tableHeaderView_->setFrame(CGRectMake(0, 0, width, frame.size.height));
    }
    // The footer gets its width here, together with its position below the last section.
    updateContentSize();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view)
{
    // Setting the same view again would otherwise take it out and put it back for nothing.
    if (view == tableHeaderView_)
        return;
    if (tableHeaderView_)
        tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_)
        addSubview(tableHeaderView_);
    // The header's height shifts each section, so the content size is renewed at once and the
    // cells are marked for new frames.
    widenTableHeaderAndFooter();
    markCellsStale();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view)
{
    if (view == tableFooterView_)
        return;
    if (tableFooterView_)
        tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_)
        addSubview(tableFooterView_);
    widenTableHeaderAndFooter();
    markCellsStale();
}

void UITableView::setFrame(CGRect frame)
{
    // Compared before the base class takes the new frame. A mere move leaves the cells as they
    // are.
    bool resized = frame.size != this->frame().size;
    UIScrollView::setFrame(frame);
    if (resized) {
        widenTableHeaderAndFooter();
        markCellsStale();
    }
}

void UITableView::layoutSubviews()
{
    // The order matters: the content size needs the loaded sections, and the cells are then chosen
    // from the bounds as they stand after it is set.
    ensureLoaded();
    widenTableHeaderAndFooter();
    updateVisibleCells();
}

// Scrolling and selection

void UITableView::scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated)
{
    ensureLoaded();
    if (!isValid(indexPath)) {
        NSLog("UITableView: cannot scroll to row %d of section %d, which does not exist", indexPath.row(),
              indexPath.section());
        return;
    }
    CGRect row = rectForRowAtIndexPath(indexPath);
    CGFloat height = bounds().size.height;
    CGFloat current = contentOffset().y;
    // A plain table's floating header covers the top of the rows.
    CGFloat covered =
        style_ == UITableViewStylePlain ? sections_[static_cast<std::size_t>(indexPath.section())].headerHeight : 0;
    CGFloat y = current;
    // For a row from 440 to 484 in a view 400 high, with a 22 point header: top gives 440 - 22 =
    // 418, middle 462 - 200 = 262 and bottom 484 - 400 = 84.
    switch (position) {
    case UITableViewScrollPositionTop: y = CGRectGetMinY(row) - covered; break;
    case UITableViewScrollPositionMiddle: y = CGRectGetMinY(row) + row.size.height / 2 - height / 2; break;
    case UITableViewScrollPositionBottom: y = CGRectGetMaxY(row) - height; break;
    case UITableViewScrollPositionNone:
        // Moves only as far as needed: a row hidden above goes to the top, one cut off below goes
        // to the bottom, and one in full view leaves the offset alone.
        if (CGRectGetMinY(row) - covered < current)
            y = CGRectGetMinY(row) - covered;
        else if (CGRectGetMaxY(row) > current + height)
            y = CGRectGetMaxY(row) - height;
        break;
    }
    CGPoint target = clampedOffset(CGPointMake(contentOffset().x, y));
    setContentOffset(target, animated);
}

void UITableView::selectRowAtIndexPath(NSIndexPath indexPath, bool animated, UITableViewScrollPosition position)
{
    ensureLoaded();
    if (!isValid(indexPath))
        return;
    if (selected_ && *selected_ != indexPath) {
        // Only a cell on screen needs telling; a row out of sight gets its state from selected_
        // when its cell is made again.
        if (auto previous = cellForRowAtIndexPath(*selected_))
            previous->setSelected(false, animated);
    }
    // Recorded before the scroll and the lookup, as either may create the row's cell, which then
    // starts out selected.
    selected_ = indexPath;
    if (position != UITableViewScrollPositionNone)
        scrollToRowAtIndexPath(indexPath, position, animated);
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(true, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath indexPath, bool animated)
{
    if (selected_ == indexPath)
        selected_.reset();
    // Looks only at the cells in place, without loading or updating; for a row out of sight,
    // clearing selected_ is enough.
    auto found = visibleCells_.find(indexPath);
    if (found != visibleCells_.end())
        found->second->setSelected(false, animated);
}

void UITableView::selectRowByTouch(NSIndexPath indexPath)
{
    if (!allowsSelection_)
        return;
    ensureLoaded();
    if (!isValid(indexPath))
        return;
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    std::shared_ptr<UITableViewDelegate> listener = delegate();
    std::optional<NSIndexPath> target = indexPath;
    // The delegate may refuse with an empty result or name another row. Its answer is checked
    // afresh, since it can lie outside the table.
    if (listener)
        target = listener->willSelectRowAtIndexPath(*this, indexPath);
    if (!target || !isValid(*target))
        return;
    selectRowAtIndexPath(*target, false, UITableViewScrollPositionNone);
    // Sent only on this path; selectRowAtIndexPath() called by program does not report to the
    // delegate.
    if (listener)
        listener->didSelectRowAtIndexPath(*this, *target);
}

// Section changes

void UITableView::remapSections(const std::vector<int>& newIndexOfOld)
{
    auto newIndex = [&](int old) {
        return old >= 0 && static_cast<std::size_t>(old) < newIndexOfOld.size()
                   ? newIndexOfOld[static_cast<std::size_t>(old)]
                   : -1;
    };

    // Collected in a second map, because renumbering in place could run into an entry that has not
    // moved yet.
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> cells;
    for (auto& [indexPath, cell] : visibleCells_) {
        int section = newIndex(indexPath.section());
        if (section < 0)
            enqueue(cell);
        else
            cells.emplace(NSIndexPath::indexPathForRow(indexPath.row(), section), cell);
    }
    visibleCells_ = std::move(cells);
    for (auto* visible : {&visibleHeaders_, &visibleFooters_}) {
        std::map<int, std::shared_ptr<UIView>> moved;
        for (auto& [old, view] : *visible) {
            int section = newIndex(old);
            if (section < 0)
                view->removeFromSuperview();
            else
                moved.emplace(section, view);
        }
        *visible = std::move(moved);
    }
    if (selected_) {
        int section = newIndex(selected_->section());
        // The selection moves with its section and is dropped if the section was deleted.
        selected_ = section < 0 ? std::nullopt : std::optional(NSIndexPath::indexPathForRow(selected_->row(), section));
    }
}

void UITableView::insertSections(const NSIndexSet& inserted, UITableViewRowAnimation)
{
    // With a reload pending there is no sound old state to compare with, so all is loaded. During
    // an update this call only notes the request.
    if (needsReload_ || updating_) {
        reloadData();
        return;
    }
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    // Row counts are copied first, because loadSections() replaces the sections they are compared
    // with.
    std::vector<int> oldRows;
    for (const Section& section : sections_)
        oldRows.push_back(section.rows);
    std::size_t oldCount = sections_.size();
    loadSections();
    std::size_t newCount = sections_.size();
    bool consistent = newCount == oldCount + inserted.count() &&
                      (inserted.count() == 0 || static_cast<std::size_t>(inserted.lastIndex()) < newCount);
    std::vector<int> newIndexOfOld;
    if (consistent) {
        for (int index = 0; static_cast<std::size_t>(index) < newCount; ++index) {
            // The old sections take, in order, the places that were not inserted. The count test
            // above makes this list exactly as long as the old one.
            if (!inserted.containsIndex(index))
                newIndexOfOld.push_back(index);
        }
        for (std::size_t old = 0; old < oldCount; ++old) {
            // A section that was there before must still have as many rows, or its kept cells
            // would stand for the wrong ones.
            if (sections_[static_cast<std::size_t>(newIndexOfOld[old])].rows != oldRows[old])
                consistent = false;
        }
    }
    if (!consistent) {
        NSLog("UITableView: inserting %d sections into %d does not give the %d sections the data source counts; "
              "reloading",
              static_cast<int>(inserted.count()), static_cast<int>(oldCount), static_cast<int>(newCount));
        reloadData();
        return;
    }
    remapSections(newIndexOfOld);
    markCellsStale();
}

void UITableView::deleteSections(const NSIndexSet& deleted, UITableViewRowAnimation)
{
    if (needsReload_ || updating_) {
        reloadData();
        return;
    }
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    std::vector<int> oldRows;
    for (const Section& section : sections_)
        oldRows.push_back(section.rows);
    std::size_t oldCount = sections_.size();
    // Tested against the old count, since deleted indexes refer to the table before the change.
    bool inRange = deleted.count() == 0 || static_cast<std::size_t>(deleted.lastIndex()) < oldCount;
    loadSections();
    std::size_t newCount = sections_.size();
    // Added rather than subtracted: with unsigned numbers, deleting more than there were would
    // wrap round.
    bool consistent = inRange && newCount + deleted.count() == oldCount;
    std::vector<int> newIndexOfOld;
    if (consistent) {
        // Counts the sections that stay, so it is both the new index and the place to compare rows
        // with.
        int next = 0;
        for (int old = 0; static_cast<std::size_t>(old) < oldCount; ++old) {
            if (deleted.containsIndex(old)) {
                newIndexOfOld.push_back(-1);
                continue;
            }
            if (sections_[static_cast<std::size_t>(next)].rows != oldRows[static_cast<std::size_t>(old)])
                consistent = false;
            newIndexOfOld.push_back(next++);
        }
    }
    if (!consistent) {
        NSLog(
            "UITableView: deleting %d sections from %d does not give the %d sections the data source counts; reloading",
            static_cast<int>(deleted.count()), static_cast<int>(oldCount), static_cast<int>(newCount));
        reloadData();
        return;
    }
    remapSections(newIndexOfOld);
    markCellsStale();
}

// Drawing

void UITableView::drawRect(UIRenderContext& context, CGRect rect)
{
    if (style_ != UITableViewStyleGrouped)
        return;
    // The rounded white sections behind the (clear) cells.
    static const std::shared_ptr<UIColor> fill = UIColor::whiteColor();
    static const std::shared_ptr<UIColor> outline = UIColor::colorWithRed(0.67f, 0.67f, 0.67f, 1);
    CGFloat width = bounds().size.width;
    for (auto& s : sections_) {
        // A section without rows, or with rows of no height, gets no box, though its header and
        // footer still take their space.
        if (s.rows == 0 || s.rowOffsets.back() <= 0)
            continue;
        // Covers the rows only, between header and footer. In a table 320 wide the box runs from
        // 10 to 310.
        CGRect area = CGRectMake(groupedInset, sectionsTop() + s.top + s.headerHeight,
                                 std::max<CGFloat>(0, width - 2 * groupedInset), s.rowOffsets.back());
        if (!intersectsVertically(area, rect))
            continue;
        context.fillRoundedRect(area, groupedCornerRadius, *fill);
        context.strokeRoundedRect(area, groupedCornerRadius, 1, *outline);
    }
}
