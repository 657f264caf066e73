/*
 * Turns the phases of one finger into highlights, taps, row selections and scrolling. touchBegan
 * looks up the targets once and holds them in touch_ by shared_ptr, so they live as long as the
 * touch; touchMoved decides whether it has become a drag, and touchEnded or touchCancelled clears
 * it. tap and drag run through these same phases. With no touch open, moving, ending and
 * cancelling do nothing.
 */
#include <uikit/UITouchDriver.h>

#include <algorithm>
#include <cmath>

#include <uikit/UIControl.h>
#include <uikit/UIScrollView.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

namespace {

// Starts at the view itself and climbs, so a hit on a label inside a control finds the control.
template <typename Kind> std::shared_ptr<Kind> nearest(UIView* view)
{
    for (UIView* current = view; current; current = current->superview()) {
        if (auto* match = dynamic_cast<Kind*>(current))
            return std::static_pointer_cast<Kind>(match->weak_from_this().lock());
    }
    return nullptr;
}

}  // namespace

UITouchDriver::UITouchDriver(std::shared_ptr<UIView> root) : root_(std::move(root)) {}

std::shared_ptr<UIView> UITouchDriver::hitTest(CGPoint point) const
{
    if (!root_)
        return nullptr;
    // With layout still pending, the test would look at outdated frames.
    root_->layoutIfNeeded();
    return root_->hitTest(point);
}

void UITouchDriver::touchBegan(CGPoint point)
{
    // A touch still open is ended first, or its control would stay highlighted and its scroll view
    // dragging.
    touchCancelled();
    Touch touch;
    touch.start = point;
    touch.hit = hitTest(point);
    if (touch.hit) {
        touch.control = nearest<UIControl>(touch.hit.get());
        touch.scrollView = nearest<UIScrollView>(touch.hit.get());
        if (touch.scrollView)
            touch.startOffset = touch.scrollView->contentOffset();
        // A row is the cell's: a control inside it takes the touch instead.
        if (!touch.control) {
            touch.cell = nearest<UITableViewCell>(touch.hit.get());
            if (touch.cell)
                touch.table = std::dynamic_pointer_cast<UITableView>(
                    touch.cell->superview() ? touch.cell->superview()->weak_from_this().lock() : nullptr);
            // A cell counts only as a direct subview of a table, since the row is looked up there.
            if (!touch.table)
                touch.cell.reset();
        }
    }
    if (touch.control && touch.control->isEnabled())
        touch.control->setHighlighted(true);
    if (touch.cell && touch.table->allowsSelection())
        touch.cell->setHighlighted(true);
    touch_ = std::move(touch);
}

void UITouchDriver::unhighlight()
{
    if (!touch_)
        return;
    if (touch_->control)
        touch_->control->setHighlighted(false);
    if (touch_->cell)
        touch_->cell->setHighlighted(false);
}

void UITouchDriver::touchMoved(CGPoint point)
{
    if (!touch_)
        return;
    Touch& touch = *touch_;
    float dx = point.x - touch.start.x;
    float dy = point.y - touch.start.y;
    // A move of (6, 8) is exactly 10 and still a tap; (6, 9) is about 10.8 and starts a drag. The
    // flag stays set, so coming back to the start does not make it a tap again.
    if (!touch.dragging && std::hypot(dx, dy) > tapSlop) {
        touch.dragging = true;
        unhighlight();
        if (touch.scrollView && touch.scrollView->isScrollEnabled()) {
            // The content catches up with the finger at once, so a drag moves it by the whole distance.
            touch.scrollView->beginDragging();
            touch.startOffset = touch.scrollView->contentOffset();
        }
    }
    if (touch.dragging && touch.scrollView && touch.scrollView->isDragging()) {
        CGPoint before = touch.scrollView->contentOffset();
        // The offset runs against the finger: from offset 100, a finger going from y 300 to 260
        // gives 140.
        touch.scrollView->dragToOffset(CGPointMake(touch.startOffset.x - (point.x - touch.start.x),
                                                   touch.startOffset.y - (point.y - touch.start.y)));
        if (touch.scrollView->contentOffset() != before)
            touch.scrolled = true;
    }
}

bool UITouchDriver::touchEnded(CGPoint point)
{
    if (!touch_)
        return false;
    // The lift counts as a last move, so a jump past the slop without any touchMoved still becomes
    // a drag.
    touchMoved(point);
    // Taken out before the tap is handled, so a handler may begin another touch without disturbing
    // this one.
    Touch touch = std::move(*touch_);
    touch_.reset();
    if (touch.dragging) {
        if (touch.scrollView && touch.scrollView->isDragging())
            touch.scrollView->endDragging();
        return touch.scrolled;
    }
    if (touch.control) {
        touch.control->setHighlighted(false);
        if (!touch.control->isEnabled())
            return false;
        touch.control->handleTap();
        return true;
    }
    if (touch.cell) {
        touch.cell->setHighlighted(false);
        if (!touch.table->allowsSelection())
            return false;
        // Looked up only now, as the table may have changed since the finger went down.
        std::optional<NSIndexPath> indexPath = touch.table->indexPathForCell(*touch.cell);
        if (!indexPath)
            return false;
        touch.table->selectRowByTouch(*indexPath);
        return true;
    }
    return false;
}

void UITouchDriver::touchCancelled()
{
    if (!touch_)
        return;
    unhighlight();
    if (touch_->scrollView && touch_->scrollView->isDragging())
        touch_->scrollView->endDragging();
    touch_.reset();
}

bool UITouchDriver::tap(CGPoint point)
{
    touchBegan(point);
    return touchEnded(point);
}

bool UITouchDriver::drag(CGPoint from, CGPoint to, int steps)
{
    // At least one move, which also keeps the division below from zero.
    steps = std::max(1, steps);
    touchBegan(from);
    for (int step = 1; step <= steps; ++step) {
        float t = static_cast<float>(step) / static_cast<float>(steps);
        touchMoved(CGPointMake(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    }
    return touchEnded(to);
}
