/*
 * Builds the lock screen's view tree, lays it out, and fades the passcode keypad in and out. The
 * three public hookable methods only send a selector through the class's method table; the
 * functions registered there lead back to the private members that do the work, unless a hook
 * stands in between. Keypad changes share a transition counter and a showing flag, which let a
 * late animation end recognise that it has been overtaken. initWithFrame must run first, as layout
 * and transparency do nothing until the views exist.
 */
#include <springboard/SBAwayView.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <coregraphics/CGImage.h>
#include <foundation/NSDateFormatter.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>
#include <runtime/ObjcClassRegistrar.h>
#include <runtime/ObjcRuntime.h>
#include <springboard/SBDeviceLockView.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>

// Puts the lock screen's own implementations in the method table.
class SBAwayViewRegistration {
public:
    // A friend of SBAwayView, because the members it registers are private. The lambdas call those
    // members directly; calling the public methods instead would send the same selector again and
    // recurse without end.
    static void addMethods(ObjcClass& cls)
    {
        using UpdateInterfaceMethod = SBAwayView::UpdateInterfaceMethod;
        using SetShowingDeviceLockMethod = SBAwayView::SetShowingDeviceLockMethod;
        using AnimateToHidingDeviceLockFinishedMethod = SBAwayView::AnimateToHidingDeviceLockFinishedMethod;
        using Completion = SBAwayView::Completion;
        cls.addMethod<UpdateInterfaceMethod>(SBAwayView::updateInterfaceSelector,
                                             [](SBAwayView& self) { self.layOutLockScreen(); });
        cls.addMethod<SetShowingDeviceLockMethod>(
            SBAwayView::setShowingDeviceLockSelector,
            [](SBAwayView& self, bool showing, float duration, const Completion& completion) {
                self.changeDeviceLock(showing, duration, completion);
            });
        cls.addMethod<AnimateToHidingDeviceLockFinishedMethod>(SBAwayView::animateToHidingDeviceLockFinishedSelector,
                                                               [](SBAwayView& self) { self.finishHidingDeviceLock(); });
    }
};

namespace {

const ObjcClassRegistrar awayViewRegistrar("SBAwayView", "",
                                           [](ObjcClass& cls) { SBAwayViewRegistration::addMethods(cls); });

constexpr CGFloat kTrackInset = 20;
constexpr CGFloat kKnobInset = 4;
constexpr CGFloat kKnobWidth = 72;

std::shared_ptr<UIColor> screenColor()
{
    return UIColor::colorWithRed(0.11f, 0.15f, 0.22f, 1);
}

std::shared_ptr<UIColor> barColor()
{
    return UIColor::colorWithRed(0, 0, 0, 0.55f);
}

// The background is clear and the label not opaque, so that the bar or knob beneath shows through
// the text.
std::shared_ptr<UILabel> makeLabel(std::shared_ptr<UIFont> font, std::shared_ptr<UIColor> color)
{
    auto label = std::make_shared<UILabel>();
    label->setFont(std::move(font));
    label->setTextColor(std::move(color));
    label->setTextAlignment(UITextAlignmentCenter);
    label->setBackgroundColor(UIColor::clearColor());
    label->setOpaque(false);
    return label;
}

// The wallpaper when the host gives none: a night-blue gradient, a strip
// of pixels that the image view stretches over the screen.
std::shared_ptr<UIImage> defaultWallpaper()
{
    constexpr std::size_t width = 2;
    constexpr std::size_t height = 256;
    constexpr CGFloat top[3] = {0.20f, 0.36f, 0.55f};
    constexpr CGFloat bottom[3] = {0.04f, 0.06f, 0.13f};
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(width * height * 4);
    for (std::size_t row = 0; row < height; ++row) {
        // Runs from 0 in the first row to 1 in the last, hence height - 1. The first row comes to
        // red 51, green 92, blue 140 and the last to 10, 15, 33.
        CGFloat t = CGFloat(row) / (height - 1);
        std::uint8_t red = std::uint8_t(std::lround(255 * (top[0] + (bottom[0] - top[0]) * t)));
        std::uint8_t green = std::uint8_t(std::lround(255 * (top[1] + (bottom[1] - top[1]) * t)));
        std::uint8_t blue = std::uint8_t(std::lround(255 * (top[2] + (bottom[2] - top[2]) * t)));
        for (std::size_t column = 0; column < width; ++column) {
            std::uint8_t* pixel = pixels->data() + (row * width + column) * 4;
            pixel[0] = 255;  // alpha, red, green, blue in memory
            pixel[1] = red;
            pixel[2] = green;
            pixel[3] = blue;
        }
    }
    // Each row is 2 * 4 = 8 bytes. With alpha at 255 the premultiplied colours equal the plain
    // ones, so the loop needs no scaling. The pixel buffer is handed over here and must not be
    // used afterwards.
    CGImageRef image =
        CGImageCreate(width, height, width * 4, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Big,
                      CGColorSpaceCreateDeviceRGB(), std::move(pixels));
    return image ? UIImage::imageWithCGImage(image) : nullptr;
}

// The big clock shows hours and minutes without a day period, on the
// locale's 12- or 24-hour dial: the short time style tells which.
std::string clockPattern()
{
    // Formats 13:00 UTC and looks for "13": a 24-hour locale writes something like 13:00, a
    // 12-hour one 1:00 PM. The formatter is set to UTC because in another time zone the same
    // instant would show a different hour.
    NSDateFormatter shortStyle;
    shortStyle.setTimeZone(NSTimeZone::UTC());
    shortStyle.setTimeStyle(NSDateFormatterShortStyle);
    NSDate oneInTheAfternoon = NSDate::dateWithTimeIntervalSince1970(13 * 3600);
    bool twentyFourHours = shortStyle.stringFromDate(oneInTheAfternoon).find("13") != std::string::npos;
    return twentyFourHours ? "H:mm" : "h:mm";
}

std::shared_ptr<UIFont> fontOrSystem(std::string_view name, CGFloat size)
{
    std::shared_ptr<UIFont> font = UIFont::fontWithName(name, size);
    return font ? font : UIFont::systemFontOfSize(size);
}

}  // namespace

SBAwayView::SBAwayView() = default;
SBAwayView::~SBAwayView() = default;

Class SBAwayView::objcClass() const
{
    // Looked up each time: cheap, and right even when the class object is
    // asked for before this library's registrar has run.
    return objc_getClass("SBAwayView");
}

std::shared_ptr<SBAwayView> SBAwayView::initWithFrame(CGRect frame)
{
    if (!UIView::initWithFrame(frame))
        return nullptr;
    setBackgroundColor(screenColor());

    wallpaperView_ = std::make_shared<UIImageView>(defaultWallpaper());
    addSubview(wallpaperView_);

    topBar_ = std::make_shared<UIView>();
    topBar_->setBackgroundColor(barColor());
    topBar_->setOpaque(false);
    clockLabel_ = makeLabel(fontOrSystem("HelveticaNeue", 56), UIColor::whiteColor());
    dateLabel_ = makeLabel(fontOrSystem("Helvetica-Bold", 16), UIColor::colorWithRed(0.85f, 0.87f, 0.9f, 1));
    topBar_->addSubview(clockLabel_);
    topBar_->addSubview(dateLabel_);
    addSubview(topBar_);

    bottomBar_ = std::make_shared<UIView>();
    bottomBar_->setBackgroundColor(barColor());
    bottomBar_->setOpaque(false);
    unlockTrack_ = std::make_shared<UIView>();
    unlockTrack_->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.6f));
    unlockTrack_->setOpaque(false);
    unlockKnob_ = std::make_shared<UIView>();
    unlockKnob_->setBackgroundColor(UIColor::colorWithRed(0.82f, 0.83f, 0.85f, 1));
    unlockLabel_ = makeLabel(fontOrSystem("Helvetica", 22), UIColor::colorWithRed(0.62f, 0.63f, 0.66f, 1));
    unlockLabel_->setText("slide to unlock");
    unlockArrow_ = makeLabel(fontOrSystem("Helvetica-Bold", 30), UIColor::colorWithRed(0.45f, 0.46f, 0.5f, 1));
    unlockArrow_->setText("\u2192");
    unlockKnob_->addSubview(unlockArrow_);
    unlockTrack_->addSubview(unlockKnob_);
    unlockTrack_->addSubview(unlockLabel_);
    bottomBar_->addSubview(unlockTrack_);
    addSubview(bottomBar_);

    // Called directly rather than through updateInterface, so hooks do not run while the view is
    // still being built.
    layOutLockScreen();
    return std::static_pointer_cast<SBAwayView>(shared_from_this());
}

CGRect SBAwayView::middleFrame() const
{
    if (!CGRectIsNull(middleFrameOverride_))
        return middleFrameOverride_;
    CGSize size = bounds().size;
    // On a 320 x 480 screen this gives 480 - 96 - 96 = 288 points, starting at y = 96. A screen
    // shorter than both bars gives 0.
    CGFloat height = std::max<CGFloat>(0, size.height - topBarHeight - bottomBarHeight);
    return CGRectMake(0, topBarHeight, size.width, height);
}

void SBAwayView::updateInterface()
{
    // The alias used here must be the one the method was added under, as the table matches the
    // exact signature. Without a registered class nothing is sent.
    if (Class cls = objcClass())
        cls->send<UpdateInterfaceMethod>(updateInterfaceSelector, *this);
}

void SBAwayView::setShowingDeviceLock(bool showing, float duration, Completion completion)
{
    if (Class cls = objcClass())
        cls->send<SetShowingDeviceLockMethod>(setShowingDeviceLockSelector, *this, showing, duration,
                                              std::move(completion));
}

void SBAwayView::animateToHidingDeviceLockFinished()
{
    if (Class cls = objcClass())
        cls->send<AnimateToHidingDeviceLockFinishedMethod>(animateToHidingDeviceLockFinishedSelector, *this);
}

void SBAwayView::dismissDeviceLock()
{
    if (!deviceLockView_)
        return;
    // Goes through the method table, so hooks see the keypad leave just as they do for an ordinary
    // hiding. When a hiding is already under way the flag is false and this is not sent a second
    // time.
    if (showingDeviceLock_)
        setShowingDeviceLock(false, 0);
    // The hiding's own end, on the run loop, would come too late: make it stale.
    ++deviceLockTransition_;
    // If the hiding above took transition 5, the counter is now 6: its animation end finds 5 stale
    // and does not send this again, though it still runs its completion.
    animateToHidingDeviceLockFinished();
}

void SBAwayView::setShowsClock(bool shows)
{
    if (clockLabel_)
        clockLabel_->setHidden(!shows);
    if (dateLabel_)
        dateLabel_->setHidden(!shows);
}

void SBAwayView::setTransparent(bool transparent)
{
    // topBar_ stands for the whole tree, since initWithFrame creates all the views together; the
    // other pointers are used below without checks of their own.
    if (!topBar_)
        return;  // not built yet (initWithFrame)
    setBackgroundColor(transparent ? UIColor::clearColor() : screenColor());
    setOpaque(!transparent);
    wallpaperView_->setHidden(transparent);
    topBar_->setBackgroundColor(transparent ? UIColor::clearColor() : barColor());
    // The track, knob and slider labels are inside the bottom bar and disappear with it.
    bottomBar_->setHidden(transparent);
}

void SBAwayView::setPluginView(std::shared_ptr<UIView> view)
{
    if (view == pluginView_)
        return;
    // A view that has since been moved into another parent is left where it is; only the reference
    // is dropped.
    if (pluginView_ && pluginView_->superview() == this)
        pluginView_->removeFromSuperview();
    pluginView_ = std::move(view);
    if (!pluginView_)
        return;
    // Above the wallpaper and the bars, below the keypad.
    std::size_t index = subviews().size();
    // Inserting at the keypad's own index pushes the keypad up by one. With wallpaper, top bar,
    // bottom bar and keypad at 0 to 3, the plug-in's view goes in at 3 and the keypad moves to 4.
    // Without a keypad the view goes on top.
    if (deviceLockView_) {
        auto keypad = std::find(subviews().begin(), subviews().end(), deviceLockView_);
        index = static_cast<std::size_t>(keypad - subviews().begin());
    }
    insertSubviewAtIndex(pluginView_, index);
}

void SBAwayView::setWallpaperImage(std::shared_ptr<UIImage> image)
{
    if (wallpaperView_)
        wallpaperView_->setImage(std::move(image));
}

void SBAwayView::layOutLockScreen()
{
    if (!topBar_)
        return;  // not built yet (initWithFrame)
    CGRect area = bounds();
    CGFloat width = area.size.width;
    wallpaperView_->setFrame(area);

    topBar_->setFrame(CGRectMake(0, 0, width, topBarHeight));
    clockLabel_->setFrame(CGRectMake(0, 12, width, 58));
    dateLabel_->setFrame(CGRectMake(0, 70, width, 20));

    bottomBar_->setFrame(
        CGRectMake(0, std::max<CGFloat>(0, area.size.height - bottomBarHeight), width, bottomBarHeight));
    // For a width of 320 the track is 280 x 56 and the knob 72 x 48 at (4, 4). The label starts at
    // 76, right of the knob, and is 204 wide. The max calls keep widths from going negative on a
    // very narrow view.
    CGFloat trackWidth = std::max<CGFloat>(0, width - 2 * kTrackInset);
    CGFloat trackHeight = bottomBarHeight - 2 * kTrackInset;
    unlockTrack_->setFrame(CGRectMake(kTrackInset, kTrackInset, trackWidth, trackHeight));
    unlockKnob_->setFrame(CGRectMake(kKnobInset, kKnobInset, kKnobWidth, trackHeight - 2 * kKnobInset));
    unlockArrow_->setFrame(unlockKnob_->bounds());
    CGFloat labelX = kKnobInset + kKnobWidth;
    unlockLabel_->setFrame(CGRectMake(labelX, 0, std::max<CGFloat>(0, trackWidth - labelX), trackHeight));

    if (deviceLockView_)
        deviceLockView_->setFrame(area);

    // Both texts come from this one reading, so the clock and the date cannot fall on different
    // sides of midnight.
    NSDate now = NSRunLoop::mainRunLoop().now();
    NSDateFormatter time;
    time.setDateFormat(clockPattern());
    clockLabel_->setText(time.stringFromDate(now));
    NSDateFormatter date;
    date.setDateStyle(NSDateFormatterFullStyle);
    dateLabel_->setText(date.stringFromDate(now));
}

void SBAwayView::changeDeviceLock(bool showing, float duration, const Completion& completion)
{
    // Every request, showing or hiding, takes a new number, which makes the end of any earlier
    // hiding stale.
    unsigned long transition = ++deviceLockTransition_;
    showingDeviceLock_ = showing;
    // Negative, infinite and NaN durations all become 0.
    double seconds = std::isfinite(duration) ? std::max(0.0, double(duration)) : 0.0;
    // Weak, so that a pending animation does not keep a discarded lock screen alive. It is simply
    // empty when no shared_ptr holds this view.
    std::weak_ptr<SBAwayView> weakSelf = std::static_pointer_cast<SBAwayView>(weak_from_this().lock());

    if (showing) {
        if (!deviceLockView_) {
            deviceLockView_ = std::make_shared<SBDeviceLockView>();
            deviceLockView_->initWithFrame(bounds());
            // Set outside the animation block, so the fade has a transparent starting point.
            deviceLockView_->setAlpha(0);
            addSubview(deviceLockView_);
        } else {
            // The keypad is still here from an earlier showing or an interrupted hiding. It is
            // reused and raised above whatever was added since.
            bringSubviewToFront(*deviceLockView_);
        }
        std::shared_ptr<SBDeviceLockView> keypad = deviceLockView_;
        // The first block captures locals by reference and so must run before this call returns,
        // as UIKit's does. The second runs later and holds its own copy of the completion.
        UIView::animateWithDuration(
            seconds, [&] { keypad->setAlpha(1); },
            [completion](bool) {
                if (completion)
                    completion();
            });
        return;
    }

    std::shared_ptr<SBDeviceLockView> keypad = deviceLockView_;
    UIView::animateWithDuration(
        seconds,
        [&] {
            // Hiding without a keypad is allowed: nothing fades, but the end and the completion
            // still run.
            if (keypad)
                keypad->setAlpha(0);
        },
        [weakSelf, transition, completion](bool) {
            // A showing that came meanwhile interrupted this hiding.
            std::shared_ptr<SBAwayView> self = weakSelf.lock();
            // The finish is sent before the completion, so the caller's code normally finds the
            // keypad already gone. An overtaken hiding, or one whose view has died, skips the
            // finish but still runs its completion.
            if (self && self->deviceLockTransition_ == transition)
                self->animateToHidingDeviceLockFinished();
            if (completion)
                completion();
        });
}

void SBAwayView::finishHidingDeviceLock()
{
    // The selector can be sent at any time, so a keypad that is wanted again is kept, and a second
    // call finds nothing to remove. Once the pointer is reset, the next showing builds a new
    // keypad.
    if (showingDeviceLock_ || !deviceLockView_)
        return;
    deviceLockView_->removeFromSuperview();
    deviceLockView_.reset();
}
