/*
 * Exercises alert views from their button numbering and layout to being shown, tapped and
 * released, and then the opening of URLs through the application object. A presenter stands in for
 * the host when an alert is shown, and a listener records what the delegate is told. Taps are made
 * by index, so no real screen or input is needed. The presenter and the URL handler are shared
 * state that captures a test's locals, so both are taken away again before the test ends.
 */
#include <uikit/UIAlertView.h>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>
#include <uikit/UIApplication.h>

namespace {

// Keeps the indexes in the order they arrive, so a button reported twice would show as a second
// entry.
class Listener : public UIAlertViewDelegate {
public:
    void clickedButtonAtIndex(UIAlertView& alert, int index) override
    {
        clicked.push_back(index);
        // Fixes the order of a tap: the click is reported while the alert is still up, the
        // dismissal separately.
        EXPECT_TRUE(alert.isVisible()) << "told before it goes";
    }
    void didDismissWithButtonIndex(UIAlertView& alert, int index) override { dismissed.push_back(index); }
    std::vector<int> clicked;
    std::vector<int> dismissed;
};

// Installs a presenter for a scope and takes it away after.
struct PresenterGuard {
    explicit PresenterGuard(UIAlertView::Presenter presenter) { UIAlertView::setPresenter(std::move(presenter)); }
    // The presenter may refer to locals of the test, so it must not outlive them.
    ~PresenterGuard() { UIAlertView::setPresenter(nullptr); }
};

TEST(UIAlertViewButtons, TheCancelButtonComesFirst)
{
    // The cancel title has its own parameter but takes index 0; "More" and "Later" follow as 1 and
    // 2.
    UIAlertView alert("Welcome", "Hello", {}, std::string("OK"), {"More", "Later"});
    EXPECT_EQ(alert.numberOfButtons(), 3);
    EXPECT_EQ(alert.cancelButtonIndex(), 0);
    EXPECT_EQ(alert.buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(alert.buttonTitleAtIndex(2), "Later");
    EXPECT_EQ(alert.buttonTitleAtIndex(3), std::nullopt);

    UIAlertView noCancel("Title", "", {}, std::nullopt, {"Yes"});
    // With no cancel button the index is -1 and the others start at 0, so the button added below
    // gets 1.
    EXPECT_EQ(noCancel.cancelButtonIndex(), -1);
    EXPECT_EQ(noCancel.buttonTitleAtIndex(0), "Yes");
    EXPECT_EQ(noCancel.addButtonWithTitle("No"), 1);
}

TEST(UIAlertViewButtons, APointFindsTheButtonDrawnThere)
{
    struct Case {
        std::vector<std::string> others;
        bool sideBySide;
    };
    // One, two and three buttons counting "OK": only a pair shares a row.
    for (const Case& layout : std::vector<Case>{{{}, false}, {{"More"}, true}, {{"More", "Later"}, false}}) {
        SCOPED_TRACE(layout.others.size());
        UIAlertView alert("Welcome", "Hello", {}, std::string("OK"), layout.others);
        // The alert is sized before its buttons are asked for, as their frames are checked against
        // that size.
        CGSize size = alert.sizeThatFits(CGSizeMake(320, 480));
        alert.setFrame(CGRectMake(18, 100, size.width, size.height));
        for (int index = 0; index < alert.numberOfButtons(); ++index) {
            CGRect button = alert.buttonFrame(index);
            // Button frames count from the alert's own corner. The origin of 18, 100 set above
            // plays no part, here or in the point lookup.
            EXPECT_LE(button.origin.y + button.size.height, size.height);
            CGPoint middle =
                CGPointMake(button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2);
            EXPECT_EQ(alert.buttonIndexAtPoint(middle), index);
            // The first button is skipped because it would only be compared with itself.
            if (index > 0) {
                EXPECT_EQ(button.origin.y == alert.buttonFrame(0).origin.y, layout.sideBySide);
            }
        }
        // The title is no button, and neither is a number past the last.
        EXPECT_EQ(alert.buttonIndexAtPoint(CGPointMake(size.width / 2, 10)), std::nullopt);
        // Past the last button the frame is the null rectangle, which is not the same as an empty
        // one.
        EXPECT_TRUE(CGRectIsNull(alert.buttonFrame(alert.numberOfButtons())));
    }
}

TEST(UIAlertViewShowing, TheHostGetsTheAlertAndItLivesUntilAButtonIsTapped)
{
    std::vector<std::shared_ptr<UIAlertView>> presented;
    PresenterGuard presenter([&](const std::shared_ptr<UIAlertView>& alert) { presented.push_back(alert); });
    auto listener = std::make_shared<Listener>();
    std::weak_ptr<UIAlertView> watch;
    {
        auto alert = std::make_shared<UIAlertView>("Welcome", "Welcome to the app.\n\nEnjoy. ", listener,
                                                   std::string("OK"), std::vector<std::string>{});
        alert->show();
        alert->show();  // once is enough
        // A weak pointer, so watching does not itself keep the alert alive.
        watch = alert;
    }
    // Drops the presenter's copies. With the local one gone as well, only the platform can still
    // be holding the alert.
    presented.clear();
    ASSERT_FALSE(watch.expired()) << "the platform keeps a shown alert";
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    auto alert = UIAlertView::visibleAlerts().front();
    EXPECT_EQ(alert->message(), "Welcome to the app.\n\nEnjoy. ");

    // There is one button, so index 1 is refused and the alert stays up for the next tap.
    EXPECT_FALSE(alert->tapButtonAtIndex(1));
    EXPECT_TRUE(alert->tapButtonAtIndex(0));
    EXPECT_EQ(listener->clicked, std::vector<int>{0});
    EXPECT_EQ(listener->dismissed, std::vector<int>{0});
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_FALSE(alert->tapButtonAtIndex(0)) << "gone already";
    // The last strong reference is this local one, provided the platform let go at the tap; the
    // weak pointer then expires.
    alert.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(UIAlertViewShowing, TheDelegateIsHeldWeakly)
{
    auto alert = std::make_shared<UIAlertView>("T", "M", std::weak_ptr<UIAlertViewDelegate>(), std::string("OK"),
                                               std::vector<std::string>{});
    {
        auto listener = std::make_shared<Listener>();
        // The listener dies at the end of this scope, before the alert is shown.
        alert->setDelegate(listener);
    }
    alert->show();
    EXPECT_EQ(alert->delegate(), nullptr);
    // With its delegate gone, the alert still accepts the tap.
    EXPECT_TRUE(alert->tapButtonAtIndex(0));
}

TEST(UIApplicationOpening, TheHostDecidesWhatOpeningMeans)
{
    UIApplication& application = UIApplication::sharedApplication();
    EXPECT_EQ(&application, &UIApplication::sharedApplication());
    EXPECT_FALSE(application.openURL("https://example.org/")) << "no host handler: not opened";

    std::vector<std::string> opened;
    // The application is shared by the whole process and this handler captures a local vector, so
    // it is removed at the end of the test.
    application.setURLHandler([&](const std::string& url) {
        opened.push_back(url);
        // A search limited to position 0 is a prefix test, so the mailto address is recorded but
        // turned down.
        return url.rfind("https:", 0) == 0;
    });
    EXPECT_TRUE(application.openURL("https://example.org/cgi-bin/webscr?cmd=_xclick&item_name=Dayvane"));
    EXPECT_FALSE(application.openURL("mailto:someone@example.org"));
    // Not addresses at all: the handler never sees them.
    LogCapture log;
    // In turn: nothing at all, no colon, an empty scheme, a scheme starting with a digit, a line
    // break and a space.
    for (const char* bad : {"", "no scheme", "://x", "1http://x", "https://x\nrm -rf", "https://a b"})
        EXPECT_FALSE(application.openURL(bad)) << bad;
    // Only the https and mailto addresses above reached the handler.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(log.contains("not an address"));
    EXPECT_TRUE(application.canOpenURL("https://example.org/"));
    application.setURLHandler(nullptr);
    // The address is the same as before; without a handler the answer changes to no.
    EXPECT_FALSE(application.canOpenURL("https://example.org/"));
}

}  // namespace
