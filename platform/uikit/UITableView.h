#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <foundation/NSIndexSet.h>
#include <uikit/NSIndexPath.h>
#include <uikit/UIScrollView.h>
#include <uikit/UITableViewDataSource.h>
#include <uikit/UITableViewDelegate.h>
#include <uikit/UITableViewTypes.h>

class UITableViewCell;

// A scrolling list of sections of rows. Its data source and delegate are
// held weakly; the delegate is also its scroll delegate. reloadData asks for
// the counts and heights of every section and row; cells are asked for only
// for the rows on screen, made again from the reuse queue as rows scroll in
// and handed back to it as they scroll out. Plain tables float each
// section's header at the top while its section is on screen.
class UITableView : public UIScrollView {
public:
    explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);

    std::string_view className() const override { return "UITableView"; }
    UITableViewStyle style() const { return style_; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    void reloadData();

    // The standard heights; the delegate's answers take their place.
    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height) { rowHeight_ = height; }
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat height) { sectionHeaderHeight_ = height; }
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat height) { sectionFooterHeight_ = height; }
    static constexpr CGFloat standardRowHeight = 44;

    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    const std::shared_ptr<UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::shared_ptr<UIColor> color);

    // Shown above (below) the sections, always as wide as the table; it keeps its height.
    const std::shared_ptr<UIView>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UIView> view);

    // A cell waiting for reuse under the identifier, or none.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(std::string_view identifier);

    int numberOfSections();
    int numberOfRowsInSection(int section);
    // The cell of a row on screen; none for a row off screen or out of range.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(NSIndexPath indexPath);
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    // The rows on screen, in order.
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell);
    // The row at a point of the content (bounds coordinates), or none.
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
    // In content coordinates; a zero rectangle for a row or section out of range.
    CGRect rectForSection(int section);
    CGRect rectForHeaderInSection(int section);
    CGRect rectForFooterInSection(int section);
    CGRect rectForRowAtIndexPath(NSIndexPath indexPath);

    void scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    // By program: no delegate calls.
    void selectRowAtIndexPath(NSIndexPath indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(NSIndexPath indexPath, bool animated);
    // A tap on a row (the touch driver): selects it as the platform does,
    // asking and telling the delegate (willSelect..., didSelectRowAtIndexPath).
    void selectRowByTouch(NSIndexPath indexPath);

    // The data source must already count the new sections (or no longer the
    // deleted ones); cells of the other sections stay as they are. A count
    // that does not add up is logged and the table is reloaded instead.
    void insertSections(const NSIndexSet& sections, UITableViewRowAnimation animation);
    void deleteSections(const NSIndexSet& sections, UITableViewRowAnimation animation);

    void setFrame(CGRect frame) override;
    void layoutSubviews() override;
    void drawRect(UIRenderContext& context, CGRect rect) override;

private:
    struct Section {
        int rows = 0;
        CGFloat headerHeight = 0;
        CGFloat footerHeight = 0;
        std::vector<CGFloat> rowOffsets;  // rows + 1 running sums of the row heights
        CGFloat top = 0;  // from the top of the first section
        CGFloat height() const { return headerHeight + rowOffsets.back() + footerHeight; }
    };
    struct SectionExtras {
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
        std::shared_ptr<UIView> headerView;  // asked early to settle an automatic height
        std::shared_ptr<UIView> footerView;
    };

    void ensureLoaded();
    void loadSections();
    Section loadSection(UITableViewDataSource& dataSource, UITableViewDelegate* delegate, int index,
                        SectionExtras& extras);
    void updateContentSize();
    CGFloat sectionsTop() const;
    bool isValid(NSIndexPath indexPath) const;
    std::vector<NSIndexPath> rowsInRect(CGRect rect) const;
    CGRect visibleRect() const;
    CGRect floatingHeaderRect(int section) const;
    void updateVisibleCellsIfNeeded();
    void updateVisibleCells();
    void updateSupplementaryViews(bool headers);
    std::shared_ptr<UIView> makeSupplementaryView(int section, bool header);
    void enqueue(const std::shared_ptr<UITableViewCell>& cell);
    void dropVisibleViews();
    void widenTableHeaderAndFooter();
    void remapSections(const std::vector<int>& newIndexOfOld);
    void markCellsStale();

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    CGFloat rowHeight_ = standardRowHeight;
    CGFloat sectionHeaderHeight_;
    CGFloat sectionFooterHeight_;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyleSingleLine;
    std::shared_ptr<UIColor> separatorColor_;
    std::shared_ptr<UIView> tableHeaderView_;
    std::shared_ptr<UIView> tableFooterView_;
    bool allowsSelection_ = true;

    bool needsReload_ = true;
    bool cellsStale_ = true;
    bool updating_ = false;
    CGRect lastUpdateBounds_;
    std::vector<Section> sections_;
    std::vector<SectionExtras> extras_;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visibleCells_;
    std::map<int, std::shared_ptr<UIView>> visibleHeaders_;
    std::map<int, std::shared_ptr<UIView>> visibleFooters_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reuseQueue_;
    std::optional<NSIndexPath> selected_;
};
