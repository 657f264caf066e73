/*
 * Checks how a tree of views behaves by building small trees, changing them and reading the result
 * back. The cases go from ownership and ordering of subviews, through coordinate conversion and
 * layout passes, to finding the view under a point and fitting a label's text on one line. Parents
 * hold their children by shared pointer and children refer back without owning, so the scopes in
 * which the tests keep their own pointers are part of what is tested. Expected values come from
 * small integer frames that can be added up by hand.
 */
#include <uikit/UIView.h>

#include <gtest/gtest.h>

#include <uikit/UIFont.h>
#include <uikit/UILabel.h>
#include <uikit/UIScrollView.h>
#include <uikit/UIStringDrawing.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>

namespace {

// Returns a shared pointer because the tree stores its children that way, and lookups such as
// viewWithTag and hitTest are compared with these same pointers. The tag helps to tell apart views
// with equal frames.
std::shared_ptr<UIView> viewAt(CGFloat x, CGFloat y, CGFloat width, CGFloat height, int tag = 0)
{
    auto view = std::make_shared<UIView>(CGRectMake(x, y, width, height));
    view->setTag(tag);
    return view;
}

// Counts the calls the toolkit makes on a view.
class CountingView : public UIView {
public:
    using UIView::UIView;
    std::string_view className() const override { return "CountingView"; }
    // Does not call the base class, so the counter is the whole effect of a layout pass on this
    // view.
    void layoutSubviews() override { ++layouts; }
    // A null entry records a removal. The pointers are kept for comparison and do not keep a
    // superview alive.
    void willMoveToSuperview(UIView* newSuperview) override { moves.push_back(newSuperview); }
    int layouts = 0;
    std::vector<UIView*> moves;
};

TEST(UIViewHierarchy, SubviewsStayBackToFrontAndAMoveTakesTheViewAlong)
{
    auto first = viewAt(0, 0, 10, 10, 1);
    auto second = viewAt(0, 0, 10, 10, 2);
    auto a = viewAt(0, 0, 5, 5, 3);
    auto b = viewAt(0, 0, 5, 5, 4);
    first->addSubview(a);
    first->addSubview(b);
    ASSERT_EQ(first->subviews().size(), 2u);
    EXPECT_EQ(first->subviews()[0], a);
    EXPECT_EQ(first->subviews()[1], b);

    // No removal comes first: adding to a new superview has to detach the view from the old one,
    // or it would be drawn and hit in two places.
    second->addSubview(a);
    EXPECT_EQ(first->subviews().size(), 1u);
    EXPECT_EQ(a->superview(), second.get());

    // Adding again moves the view to the front.
    first->addSubview(viewAt(0, 0, 1, 1));
    // At this point first holds b and then the unnamed view. Adding b again must reorder the two,
    // not append a third entry, so the size stays at 2.
    first->addSubview(b);
    EXPECT_EQ(first->subviews().back(), b);
    EXPECT_EQ(first->subviews().size(), 2u);
}

TEST(UIViewHierarchy, AViewCannotBecomeItsOwnAncestor)
{
    auto root = viewAt(0, 0, 10, 10);
    auto child = viewAt(0, 0, 10, 10);
    root->addSubview(child);
    // Accepting this would close a loop of shared pointers that could not be freed and would send
    // a walk up or down the tree round forever. The call is ignored without an error, and so is
    // adding a view to itself.
    child->addSubview(root);
    root->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_TRUE(child->subviews().empty());
    EXPECT_EQ(root->subviews().size(), 1u);
}

TEST(UIViewHierarchy, TheSuperviewIsOnlyReferredTo)
{
    auto child = viewAt(0, 0, 10, 10);
    std::weak_ptr<UIView> parentWatch;
    {
        auto parent = viewAt(0, 0, 10, 10);
        parent->addSubview(child);
        parentWatch = parent;
    }
    // The child is still held here, so a strong reference back to its superview would have kept
    // the parent alive. The child must also read null afterwards rather than a dangling pointer.
    EXPECT_TRUE(parentWatch.expired());
    EXPECT_EQ(child->superview(), nullptr);

    // Removal lets go of a view whose superview held the last reference.
    auto parent = viewAt(0, 0, 10, 10);
    std::weak_ptr<UIView> childWatch;
    {
        auto only = viewAt(0, 0, 1, 1);
        childWatch = only;
        parent->addSubview(only);
    }
    ASSERT_FALSE(childWatch.expired());
    // The temporary from lock() holds the view until the end of this statement. The view therefore
    // outlives the call that drops its superview's reference and is destroyed right after it.
    childWatch.lock()->removeFromSuperview();
    EXPECT_TRUE(childWatch.expired());
    EXPECT_TRUE(parent->subviews().empty());
}

TEST(UIViewHierarchy, MovesAreAnnounced)
{
    auto parent = viewAt(0, 0, 10, 10);
    auto view = std::make_shared<CountingView>();
    parent->addSubview(view);
    parent->addSubview(view);  // already there: no move
    view->removeFromSuperview();
    ASSERT_EQ(view->moves.size(), 2u);
    EXPECT_EQ(view->moves[0], parent.get());
    EXPECT_EQ(view->moves[1], nullptr);
}

TEST(UIViewHierarchy, ViewWithTagSearchesItselfThenDepthFirst)
{
    // Both deep and right carry tag 2. Depth first reaches deep through left before it gets to
    // right, while a search level by level would return right.
    auto root = viewAt(0, 0, 10, 10, 7);
    auto left = viewAt(0, 0, 10, 10, 1);
    auto deep = viewAt(0, 0, 10, 10, 2);
    auto right = viewAt(0, 0, 10, 10, 2);
    root->addSubview(left);
    left->addSubview(deep);
    root->addSubview(right);
    EXPECT_EQ(root->viewWithTag(7), root);
    EXPECT_EQ(root->viewWithTag(2), deep);
    EXPECT_EQ(right->viewWithTag(2), right);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST(UIViewGeometry, BoundsCentreAndConversionsFollowTheFrameAndTheScrollOffset)
{
    auto root = viewAt(0, 0, 320, 480);
    auto scroller = std::make_shared<UIScrollView>(CGRectMake(10, 20, 300, 200));
    scroller->setContentSize(CGSizeMake(300, 1000));
    auto item = viewAt(5, 300, 50, 50);
    root->addSubview(scroller);
    scroller->addSubview(item);
    scroller->setContentOffset(CGPointMake(0, 250));

    // The scroll offset appears as the origin of the bounds, while the frame stays put. The centre
    // follows the frame: 10 + 300 / 2 = 160 and 20 + 200 / 2 = 120.
    EXPECT_EQ(scroller->bounds(), CGRectMake(0, 250, 300, 200));
    EXPECT_EQ(scroller->center(), CGPointMake(160, 120));
    // (1, 1) in the item is (16, 71) on the root: 10 + 5 + 1, 20 + 300 - 250 + 1.
    EXPECT_EQ(item->convertPointToView(CGPointMake(1, 1), root.get()), CGPointMake(16, 71));
    EXPECT_EQ(item->convertPointFromView(CGPointMake(16, 71), root.get()), CGPointMake(1, 1));
    // Inside the scroller the offset is not subtracted, because its own coordinates already move
    // with the content: 5 + 1 = 6 and 300 + 1 = 301.
    EXPECT_EQ(item->convertPointToView(CGPointMake(1, 1), scroller.get()), CGPointMake(6, 301));
}

// Panes make their tables with the null rectangle and are placed later; a
// frame at infinity would poison every conversion and the drawing context.
TEST(UIViewGeometry, TheNullRectangleStandsAtTheOriginWithoutASize)
{
    auto table = std::make_shared<UITableView>(CGRectNull, UITableViewStyleGrouped);
    EXPECT_EQ(table->frame(), CGRectZero);
    auto view = viewAt(5, 5, 10, 10);
    view->initWithFrame(CGRectNull);
    EXPECT_EQ(view->frame(), CGRectZero);
    // A null target on a view without a superview leaves the view's own origin as the sole shift,
    // so the point comes back unchanged only if that origin is zero.
    EXPECT_EQ(view->convertPointToView(CGPointMake(1, 1), nullptr), CGPointMake(1, 1));

    UISwitch control(CGRectNull);
    EXPECT_EQ(control.frame(), CGRectMake(0, 0, UISwitch::width, UISwitch::height));
    // Moves the switch off the origin first, so that the null rectangle is seen to reset the
    // position and not just to leave it alone. The zero size passed here gives way to the fixed
    // switch size.
    control.setFrame(CGRectMake(3, 4, 0, 0));
    control.setFrame(CGRectNull);
    EXPECT_EQ(control.frame(), CGRectMake(0, 0, UISwitch::width, UISwitch::height));
}

TEST(UIViewGeometry, AlphaStaysBetweenZeroAndOne)
{
    UIView view;
    view.setAlpha(1.5f);
    EXPECT_EQ(view.alpha(), 1);
    view.setAlpha(-0.5f);
    EXPECT_EQ(view.alpha(), 0);
    // A quarter has an exact binary form, so comparing for equality is sound here.
    view.setAlpha(0.25f);
    EXPECT_EQ(view.alpha(), 0.25f);
}

TEST(UIViewLayout, LayoutRunsOnceWhenAskedForOrWhenTheSizeChanges)
{
    auto root = viewAt(0, 0, 100, 100);
    auto view = std::make_shared<CountingView>(CGRectMake(0, 0, 10, 10));
    root->addSubview(view);
    // A fresh view starts out needing layout, and a call on the root reaches its subviews. The
    // pass clears that need, which is why the second call adds nothing.
    root->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    root->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);

    view->setFrame(CGRectMake(5, 5, 10, 10));  // moved, same size
    root->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);

    view->setFrame(CGRectMake(5, 5, 20, 10));
    root->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);

    view->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
}

TEST(UIViewHitTesting, TheFrontmostInteractiveViewTakesThePoint)
{
    auto root = viewAt(0, 0, 200, 200);
    auto back = viewAt(0, 0, 100, 100, 1);
    auto front = viewAt(50, 50, 100, 100, 2);
    auto inner = viewAt(10, 10, 20, 20, 3);
    root->addSubview(back);
    root->addSubview(front);
    front->addSubview(inner);

    EXPECT_EQ(root->hitTest(CGPointMake(10, 10)), back);
    // The point lies in all three views: front starts at 50, and inner covers 60 to 80 on the
    // root. The deepest view of the frontmost branch wins over back.
    EXPECT_EQ(root->hitTest(CGPointMake(60, 60)), inner);  // 10, 10 in front
    EXPECT_EQ(root->hitTest(CGPointMake(95, 95)), front);
    EXPECT_EQ(root->hitTest(CGPointMake(199, 199)), root);
    EXPECT_EQ(root->hitTest(CGPointMake(250, 10)), nullptr);

    // Hidden, transparent and non-interactive views let the point through.
    front->setHidden(true);
    EXPECT_EQ(root->hitTest(CGPointMake(60, 60)), back);
    front->setHidden(false);
    front->setAlpha(0);
    EXPECT_EQ(root->hitTest(CGPointMake(60, 60)), back);
    front->setAlpha(1);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest(CGPointMake(60, 60)), back);

    // A label takes no touches: its superview does.
    auto label = std::make_shared<UILabel>(CGRectMake(150, 150, 40, 40));
    root->addSubview(label);
    EXPECT_EQ(root->hitTest(CGPointMake(160, 160)), root);
}

TEST(UIViewHitTesting, ASubviewOutsideItsSuperviewIsNotReached)
{
    auto root = viewAt(0, 0, 200, 200);
    auto box = viewAt(0, 0, 50, 50);
    auto sticking = viewAt(40, 40, 50, 50);
    root->addSubview(box);
    box->addSubview(sticking);
    // The box ends at 50 and sticking reaches to 90. At 45 both contain the point; at 80 the box
    // does not, so its subviews are not asked and the root answers.
    EXPECT_EQ(root->hitTest(CGPointMake(45, 45)), sticking);
    EXPECT_EQ(root->hitTest(CGPointMake(80, 80)), root);
}

TEST(UILabelText, AFontThatIsNoneDrawsInTheSystemFont)
{
    UILabel label;
    // The label keeps apart what was assigned and what it draws with: assignedFont() may be null,
    // while font() then supplies a system font of the default size.
    EXPECT_EQ(label.assignedFont(), nullptr);
    ASSERT_NE(label.font(), nullptr);
    EXPECT_EQ(label.font()->pointSize(), UILabel::defaultFontSize);
    auto font = UIFont::systemFontOfSize(12);
    label.setFont(font);
    EXPECT_EQ(label.font(), font);
    label.setFont(nullptr);
    EXPECT_EQ(label.assignedFont(), nullptr);
    EXPECT_EQ(label.font()->pointSize(), UILabel::defaultFontSize);
}

TEST(UILabelText, ALongTextIsCutAtTheTailWithAnEllipsis)
{
    auto font = UIFont::systemFontOfSize(14);
    UILabel label(CGRectMake(0, 0, 80, 20));
    label.setFont(font);
    label.setText("Quarterly planning meeting with everyone");
    std::string shown = label.displayedText();
    ASSERT_GE(shown.size(), 3u);
    // The ellipsis is one character but three bytes in UTF-8, hence the 3 taken off here and
    // below.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
    // The hundredth allows for rounding when glyph widths are summed.
    EXPECT_LE(sizeWithFont(shown, font).width, 80.01f);
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // kept part is a prefix of the full text.
    EXPECT_EQ(label.text().rfind(shown.substr(0, shown.size() - 3), 0), 0u) << shown;
    // One more character (past the blanks, which are not kept before the ellipsis) would not fit.
    std::string kept = shown.substr(0, shown.size() - 3);
    // If "Quarterly" were kept, its size would be 9, the next character that is not a blank would
    // be at 10, and the longer candidate would be "Quarterly p" with the ellipsis.
    std::size_t next = label.text().find_first_not_of(' ', kept.size());
    std::string longer = label.text().substr(0, next + 1) + "\u2026";
    EXPECT_GT(sizeWithFont(longer, font).width, 80);

    // Wider, the whole text again; a text that fits is left alone.
    label.setFrame(CGRectMake(0, 0, 2000, 20));
    EXPECT_EQ(label.displayedText(), label.text());
    label.setFrame(CGRectMake(0, 0, 80, 20));
    label.setText("Lunch");
    EXPECT_EQ(label.displayedText(), "Lunch");
}

TEST(UILabelText, LineBreaksAndControlsReadAsACommaOnTheOneLine)
{
    // A run of breaks, controls and nearby blanks becomes one comma and a blank, or nothing at
    // either end or after a comma. The breaks include the multibyte U+0085, U+2028 and U+2029. The
    // dash in the "fine" row shares its first two bytes with the last two of these and must
    // survive, so comparing lead bytes would not do.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"Roadstar 16\n12764 Happyville\nDenmark", "Roadstar 16, 12764 Happyville, Denmark"},
        {"Room 1\tBuilding B", "Room 1, Building B"},
        {"A\r\n\r\nB", "A, B"},  // a run reads as one
        {"A \n  B", "A, B"},  // with the blanks around it
        {"Street 5,\nTown", "Street 5, Town"},  // no second comma
        {"\n  Leading and trailing \n", "Leading and trailing"},
        {"Bell\x07 and DEL\x7F", "Bell, and DEL"},
        {"Next\xC2\x85line\xE2\x80\xA8sep\xE2\x80\xA9para", "Next, line, sep, para"},
        {"Caf\xC3\xA9 \xE2\x80\x94 fine", "Caf\xC3\xA9 \xE2\x80\x94 fine"},
        {"\n\t\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(singleLineText(c.text), c.line);
    }

    // The label draws and measures the one line and keeps its text as set.
    auto font = UIFont::systemFontOfSize(14);
    UILabel label(CGRectMake(0, 0, 2000, 20));
    label.setFont(font);
    label.setText("Roadstar 16\n12764 Happyville");
    EXPECT_EQ(label.text(), "Roadstar 16\n12764 Happyville");
    EXPECT_EQ(label.displayedText(), "Roadstar 16, 12764 Happyville");
    EXPECT_EQ(label.sizeThatFits(CGSizeMake(2000, 20)).width,
              sizeWithFont("Roadstar 16, 12764 Happyville", font).width);
}

TEST(UILabelText, TruncationKeepsWholeCharacters)
{
    UILabel label(CGRectMake(0, 0, 60, 20));
    // The umlauts take two bytes each, so a cut made by byte count could fall inside one.
    label.setText("Überraschungsgäste ändern häufig");
    std::string shown = label.displayedText();
    // Valid UTF-8 all through: no lead byte without its continuation.
    for (std::size_t i = 0; i < shown.size();) {
        auto byte = static_cast<unsigned char>(shown[i]);
        // The lead byte gives the length of the character: "Ü" is C3 9C, and C3 lies below E0, so
        // it counts as two bytes.
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        // Must come before the inner loop, which would otherwise read past the end when the last
        // character is cut short.
        ASSERT_LE(i + length, shown.size()) << shown;
        for (std::size_t k = 1; k < length; ++k)
            ASSERT_EQ(static_cast<unsigned char>(shown[i + k]) & 0xC0, 0x80) << shown;
        i += length;
    }
    // Even with no room at all the ellipsis remains, so a label with text does not turn up blank.
    label.setFrame(CGRectMake(0, 0, 0, 20));
    EXPECT_EQ(label.displayedText(), "\u2026");
}

}  // namespace
