/*
 * Runs the window's loop around two device screens. start() brings up video, log listener,
 * screens, window and file watches in that order, and the other methods rely on what it built.
 * Input, fired timers and file changes alter the screens or the status text and mark the picture
 * stale through dirty_ or the run loop's timer count; needsDrawing() reads these marks and draw()
 * paints a whole new surface. The texts of the status line are shared under statusMutex_. The
 * waker must hear served() after its event has been handled, or its thread stays blocked.
 */
#include "SimApp.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include <eventkit/EKEventStore.h>
#include <foundation/AtomicFileWriter.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSDateFormatter.h>
#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimer.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UIView.h>
#include <uikit/UIViewDump.h>
#include <uikit/UIViewRenderer.h>

#include "ReadableWaker.h"
#include "SimClock.h"
#include "SimLockScreen.h"
#include "SimSettingsScreen.h"
#include "lockscreen/FileWatchSource.h"

namespace {

constexpr const char* kPreferencesPath = "/User/Library/Preferences/com.brindlework.Dayvane.plist";
// heard() compares the start of each log message with this text and keeps what follows it, so it
// must match the plug-in's wording to the letter, trailing space included.
constexpr std::string_view kNextRefreshSaid = "CalendarView: Next refresh at ";
// A frame while something moves.
constexpr int kFrameMilliseconds = 16;

std::vector<std::string> wordsOf(const std::string& step)
{
    std::vector<std::string> words;
    std::istringstream stream(step);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The whole text must be a finite number: "-40" gives -40, while "12x" leaves end at the x and is
// refused. Empty text needs its own test, because strtod then leaves end on the terminating zero
// as after a full read.
std::optional<double> number(const std::string& text)
{
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Reads the run loop's time and not the system's, so on a simulated clock the status line agrees
// with the screens.
std::string clockTime()
{
    NSDateFormatter formatter;
    formatter.setDateFormat("HH:mm:ss");
    return formatter.stringFromDate(NSRunLoop::mainRunLoop().now());
}

// The moment as the plug-in logs it ("2026-03-11 08:30:00 +0000") in the
// device's zone, as the person reads the lock screen's clock; as it stands
// when it has another form.
std::string deviceTime(const std::string& logged)
{
    std::tm civil{};
    int offsetHours = 0;
    int offsetMinutes = 0;
    char sign = '+';
    char rest = 0;
    // Nine fields must be read. The tenth, a single character, matches only when something follows
    // the offset, which makes the count 10 and sends the text back unchanged.
    if (std::sscanf(logged.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %c%2d%2d%c", &civil.tm_year, &civil.tm_mon, &civil.tm_mday,
                    &civil.tm_hour, &civil.tm_min, &civil.tm_sec, &sign, &offsetHours, &offsetMinutes, &rest) != 9 ||
        (sign != '+' && sign != '-'))
        return logged;
    // std::tm counts years from 1900 and months from 0, so 2026-03 becomes 126 and 2.
    civil.tm_year -= 1900;
    civil.tm_mon -= 1;
    // "+0530" reads as 5 and 30, which gives 19800 seconds. timegm takes the civil time as UTC, so
    // the offset is subtracted: 08:30 at +0100 is 07:30 UTC.
    double offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600.0 + offsetMinutes * 60.0);
    double seconds = static_cast<double>(::timegm(&civil)) - offset;
    NSDateFormatter formatter;
    formatter.setDateFormat("EEE d MMM HH:mm:ss");
    return formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(seconds));
}

}  // namespace

SimApp::SimApp(SimOptions options)
    : options_(std::move(options)), chrome_(CGSizeMake(static_cast<CGFloat>(options_.lockScreen().screenWidth()),
                                                       static_cast<CGFloat>(options_.lockScreen().screenHeight())),
                                            2, options_.sideBySide())
{
}

// The order matters. The log listener and the calendar observer capture this, so they go before
// the members they use; resetting the waker joins its thread while the preferences watch it may be
// polling still exists.
SimApp::~SimApp()
{
    NSLogSetListener(nullptr);
    waker_.reset();
    // Still 0 when start() failed before watchFiles(), and then there is nothing to remove.
    if (calendarsObserver_)
        EKEventStore::removeCalendarsChangedObserverOfEveryStore(calendarsObserver_);
    if (calendarsSettle_)
        calendarsSettle_->invalidate();
    preferencesWatch_.reset();
    // These are plain pointers into the two screens below, so they are dropped before their
    // owners.
    screens_.clear();
    settingsScreen_.reset();
    lockScreen_.reset();
    // SDL's video stays up for the process's life: quitting it unloads the
    // display libraries it opened, whose process-wide state then shows as lost.
}

// Returns why there is no display, or nothing on success. A variable that is set but empty counts
// as not set.
std::optional<std::string> SimApp::bringUpVideo()
{
    auto given = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // SDL would otherwise fall back on its drawing without a display and
    // show the person nothing; a driver named by the person is theirs.
    bool chosen = given("SDL_VIDEODRIVER");
    if (!chosen && !given("DISPLAY") && !given("WAYLAND_DISPLAY"))
        return std::string("neither DISPLAY nor WAYLAND_DISPLAY is set");
    // With both displays named, X11 is taken.
    if (!chosen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, given("DISPLAY") ? "x11" : "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return std::string(SDL_GetError());
    return std::nullopt;
}

// A failure returns at once and leaves what was built so far to the destructor, which copes with
// members that are still empty.
std::optional<SimApp::Failure> SimApp::start()
{
    if (std::optional<std::string> why = bringUpVideo()) {
        return Failure{2, "no display to show the window on (" + *why +
                              "); dayvane-lockscreen --png FILE draws the lock screen without one"};
    }

    // Set before the lock screen starts, so that a refresh time logged during its start reaches
    // the status line.
    NSLogSetListener([this](std::string_view message) { heard(message); });
    lockScreen_ = std::make_unique<SimLockScreen>(options_.lockScreen());
    if (std::optional<LockScreenSession::Failure> failure = lockScreen_->start())
        return Failure{failure->status, failure->message};
    settingsScreen_ = std::make_unique<SimSettingsScreen>(options_.settings());
    if (std::optional<SettingsSession::Failure> failure = settingsScreen_->start())
        return Failure{failure->status, failure->message};
    // The order must match lockScreenIndex (0) and settingsScreenIndex (1), which index this list.
    screens_ = {lockScreen_.get(), settingsScreen_.get()};

    CGSize size = chrome_.windowSize();
    scale_ = options_.scale();
    // A laptop's screen is lower than the phone at two pixels a point.
    SDL_Rect usable{};
    // Only a scale the person did not give is lowered. A window 600 points high needs 1200 pixels
    // at scale 2, so with 1080 usable it opens at scale 1; when the bounds cannot be read, the
    // scale stays as it was.
    if (!options_.scaleGiven() && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 &&
        size.height * scale_ > usable.h)
        scale_ = 1;
    const int scale = scale_;
    if (std::optional<std::string> error =
            window_.open("Dayvane", static_cast<int>(std::lround(size.width * scale)),
                         static_cast<int>(std::lround(size.height * scale)), options_.closesAfterSteps()))
        return Failure{1, *error};

    watchFiles();
    Uint32 wakeEvent = SDL_RegisterEvents(1);
    // SDL returns the largest Uint32 when it has no event types left. The window then runs without
    // a waker, which is why the uses of waker_ test it first.
    if (wakeEvent != static_cast<Uint32>(-1)) {
        waker_ = std::make_unique<ReadableWaker>(wakeEvent);
        waitOnReadSources();
    }
    draw();
    return std::nullopt;
}

void SimApp::watchFiles()
{
    // The plug-in's store learns from the kernel which of its files changed.
    calendarsObserver_ = EKEventStore::addCalendarsChangedObserverOfEveryStore([this] {
        // The first change starts the timer and later ones do not extend it: changes at 0, 0.05
        // and 0.1 seconds lead to one relock at about 0.2, and a change after that starts a new
        // timer.
        if (calendarsSettle_ && calendarsSettle_->isValid())
            return;  // one new view for a whole burst
        calendarsSettle_ = NSTimer::scheduledTimerWithTimeInterval(
            calendarsSettleSeconds, std::make_shared<int>(0), [this](NSTimer&) { calendarsChanged(); }, PlistValue(),
            false);
    });
    // A setting shows at the next relock, as on the device; the person sees that it came.
    preferencesWatch_ = std::make_unique<FileWatchSource>([this](const FileWatcher::Changes& changes) {
        // A batch may name no path, so a general word stands in; otherwise the first path's file
        // name speaks for the batch.
        std::string what = changes.paths.empty() ? std::string("preferences") : changes.paths[0].filename().string();
        std::lock_guard lock(statusMutex_);
        lastChange_ = what + " at " + clockTime() + " (shows at the next relock)";
        dirty_ = true;
    });
    // When the path does not resolve on this device, no file is added to the watch and start()
    // goes on.
    if (std::optional<std::filesystem::path> preferences = DeviceRoot::resolve(kPreferencesPath))
        preferencesWatch_->watcher().watchFile(*preferences);
}

void SimApp::calendarsChanged()
{
    // Dropped before the relock, so that a change arriving from here on starts a timer of its own.
    calendarsSettle_.reset();
    // As on the device: the plug-in builds its view, and so its lists, anew.
    lockScreen_->relock();
    // Locked only after the relock: heard() takes the same mutex, which is not recursive, so a
    // message logged on this thread during the relock would otherwise block for good.
    std::lock_guard lock(statusMutex_);
    lastChange_ = "calendars at " + clockTime();
    dirty_ = true;
}

// Repeated before each wait in run(), because read sources can come and go in between; waitOn()
// returns early when the list is the same.
void SimApp::waitOnReadSources()
{
    if (waker_)
        waker_->waitOn(NSRunLoop::mainRunLoop().readSourceDescriptors());
}

void SimApp::heard(std::string_view message)
{
    if (message.substr(0, kNextRefreshSaid.size()) != kNextRefreshSaid)
        return;
    std::lock_guard lock(statusMutex_);
    nextRefresh_ = std::string(message.substr(kNextRefreshSaid.size()));
    dirty_ = true;
}

// Takes statusMutex_ itself, so a caller must not hold it. On a device in UTC a line may read
// "Next refresh Wed 11 Mar 08:30:00  ·  ×60".
std::string SimApp::statusLine() const
{
    std::lock_guard lock(statusMutex_);
    std::string line = "Next refresh " + (nextRefresh_.empty() ? std::string("none") : deviceTime(nextRefresh_));
    if (!lastChange_.empty())
        line += "  ·  changed: " + lastChange_;
    if (NSRunLoop::mainRunLoop().isSimulated() && options_.speed() != 1) {
        std::ostringstream speed;
        speed << options_.speed();
        line += "  ·  ×" + speed.str();
    }
    return line;
}

// Steps before a bad one keep their effect; nothing is undone.
std::optional<SimApp::Failure> SimApp::takeSteps()
{
    for (const std::string& step : options_.steps()) {
        if (std::optional<Failure> failure = takeStep(step))
            return failure;
        dirty_ = true;
    }
    return std::nullopt;
}

// The first word picks the branch. Lock screen and "screen" steps have their words checked before
// anything is shown, so a bad one changes nothing; settings verbs pass the whole step on, and
// perform() judges the rest.
std::optional<SimApp::Failure> SimApp::takeStep(const std::string& step)
{
    std::vector<std::string> words = wordsOf(step);
    auto bad = [&](const std::string& why) { return Failure{2, "bad step \"" + step + "\": " + why}; };
    if (words.empty())
        return bad("no verb (see --help)");
    const std::string& verb = words[0];
    if (verb == "scroll") {
        std::optional<double> points = words.size() == 2 ? number(words[1]) : std::nullopt;
        if (!points || std::fabs(*points) > 1e6)
            return bad("scroll wants a number of points, such as 120 or -40");
        showScreen(lockScreenIndex);
        lockScreen_->scrollList(static_cast<CGFloat>(*points));
        return std::nullopt;
    }
    if (verb == "keypad" || verb == "relock") {
        if (words.size() != 1)
            return bad(verb + " takes nothing after it");
        showScreen(lockScreenIndex);
        if (verb == "keypad")
            lockScreen_->toggleKeypad();
        else
            lockScreen_->relock();
        lockScreen_->settle();
        return std::nullopt;
    }
    if (verb == "screen") {
        if (words.size() != 2 || (words[1] != "lock" && words[1] != "settings"))
            return bad("screen wants lock or settings");
        showScreen(words[1] == "lock" ? lockScreenIndex : settingsScreenIndex);
        return std::nullopt;
    }
    if (verb == "tap" || verb == "set" || verb == "choose" || verb == "back" || verb == "switch" || verb == "dismiss") {
        // Shown before the step is performed, so Settings stays in front even when the step fails.
        showScreen(settingsScreenIndex);
        if (std::optional<SettingsSession::Failure> failure = settingsScreen_->perform(step))
            return Failure{failure->status, failure->message};
        return std::nullopt;
    }
    return bad("unknown verb " + verb + " (see --help)");
}

std::optional<SimApp::Failure> SimApp::writeOutputs()
{
    // The steps only mark the picture as stale, so it is drawn here first; this also makes sure
    // that surface_ exists.
    draw();
    if (options_.screenshotPath()) {
        if (AtomicFileWriter::Result written = surface_->writePNG(*options_.screenshotPath()); !written)
            return Failure{1, "cannot write the screenshot to " + *options_.screenshotPath() + ": " + written.reason};
    }
    if (options_.dumpPath()) {
        // The dump holds the view tree of the screen in front alone, also when both are side by
        // side.
        std::shared_ptr<UIView> root = screen(current_)->rootView();
        if (*options_.dumpPath() == "-") {
            std::string json = UIViewDump::JSONForView(*root);
            std::fwrite(json.data(), 1, json.size(), stdout);
            std::fflush(stdout);
        } else if (!UIViewDump::writeJSON(*root, *options_.dumpPath())) {
            return Failure{1, "cannot write the view dump to " + *options_.dumpPath()};
        }
    }
    return std::nullopt;
}

// at() throws for an index outside the list, which includes any index before start() has filled
// it.
SimScreen* SimApp::screen(int index) const
{
    return screens_.at(static_cast<std::size_t>(index));
}

// An index out of range or already in front is ignored, and so causes no drawing.
void SimApp::showScreen(int index)
{
    if (index < 0 || index >= static_cast<int>(screens_.size()) || index == current_)
        return;
    current_ = index;
    dirty_ = true;
}

// A fired timer may have changed a view without setting dirty_, so the run loop's count is
// compared with the one at the last drawing.
bool SimApp::needsDrawing() const
{
    return dirty_ || NSRunLoop::mainRunLoop().firedTimerCount() != drawnAtTimers_ || UIView::animationsRunning();
}

void SimApp::draw()
{
    // Both marks are taken before the painting, so a change that arrives during it leads to
    // another drawing and is not lost.
    dirty_ = false;
    drawnAtTimers_ = NSRunLoop::mainRunLoop().firedTimerCount();
    // A new surface replaces the last one, so a pointer taken from surface() earlier is dead after
    // this.
    surface_ = std::make_unique<UIRenderContext>(chrome_.windowSize(), static_cast<CGFloat>(scale_));
    std::vector<std::string> titles;
    for (SimScreen* shown : screens_)
        titles.push_back(shown->title());
    chrome_.draw(*surface_, titles, current_, statusLine());
    for (int index = 0; index < static_cast<int>(screens_.size()); ++index) {
        if (!chrome_.showsScreen(index, current_))
            continue;
        CGRect frame = chrome_.screenFrame(index);
        surface_->save();
        // Each screen draws from its own 0,0. Moving the origin puts it in its frame, the clip
        // keeps it off the tabs and its neighbour, and restore() undoes both for the next screen.
        surface_->translate(frame.origin.x, frame.origin.y);
        surface_->clipToRect(CGRectMake(0, 0, frame.size.width, frame.size.height));
        UIViewRenderer::render(*screen(index)->rootView(), *surface_);
        surface_->restore();
    }
    window_.show(*surface_);
}

// Pixels to points: at scale 2 the pixel 300,100 is the point 150,50. A value is always returned,
// so the callers dereference it without a test.
std::optional<CGPoint> SimApp::windowPoint(int x, int y) const
{
    CGFloat scale = static_cast<CGFloat>(scale_);
    return CGPointMake(static_cast<CGFloat>(x) / scale, static_cast<CGFloat>(y) / scale);
}

// Tells one event to the screen it concerns and marks the picture stale; the drawing is left to
// the caller, so many events can share one.
void SimApp::handle(const SDL_Event& event)
{
    auto local = [this](int index, CGPoint point) {
        CGRect frame = chrome_.screenFrame(index);
        return CGPointMake(point.x - frame.origin.x, point.y - frame.origin.y);
    };
    switch (event.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            window_.present();
        break;
    case SDL_MOUSEBUTTONDOWN: {
        if (event.button.button != SDL_BUTTON_LEFT)
            break;
        std::optional<CGPoint> point = windowPoint(event.button.x, event.button.y);
        if (std::optional<int> tab = chrome_.tabAt(*point)) {
            showScreen(*tab);
            break;
        }
        // A press outside the shown screens empties pointerScreen_, and the moves and the release
        // that follow then go nowhere.
        pointerScreen_ = chrome_.screenAt(*point, current_);
        if (pointerScreen_) {
            showScreen(*pointerScreen_);
            screen(*pointerScreen_)->pointerDown(local(*pointerScreen_, *point));
        }
        dirty_ = true;
        break;
    }
    case SDL_MOUSEMOTION:
        // A drag stays with the screen it began on, even when the pointer leaves its frame, so
        // local coordinates may be negative or beyond its size.
        if (pointerScreen_) {
            screen(*pointerScreen_)->pointerMoved(local(*pointerScreen_, *windowPoint(event.motion.x, event.motion.y)));
            dirty_ = true;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && pointerScreen_) {
            screen(*pointerScreen_)->pointerUp(local(*pointerScreen_, *windowPoint(event.button.x, event.button.y)));
            pointerScreen_.reset();
            dirty_ = true;
        }
        break;
    case SDL_MOUSEWHEEL: {
        std::optional<CGPoint> point = windowPoint(event.wheel.mouseX, event.wheel.mouseY);
        std::optional<int> index = chrome_.screenAt(*point, current_);
        if (!index)
            break;
        // preciseY can be a part of a notch. One notch up is +1 and scrolls by -40 points; a
        // flipped device reports the opposite sign, so that is turned back first.
        float notches = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // A wheel turned away from the person (up) brings earlier rows back.
        screen(*index)->wheel(local(*index, *point), static_cast<CGFloat>(-notches) * pointsPerNotch);
        dirty_ = true;
        break;
    }
    case SDL_KEYDOWN: handleKey(event.key.keysym.sym); break;
    default:
        // The type is known only at run time, so it cannot be a case label. The sources are read
        // before served(), because descriptors still readable would make the thread post another
        // event at once.
        if (waker_ && event.type == waker_->eventType()) {
            NSRunLoop::mainRunLoop().serveReadySources();
            waker_->served();
        }
        break;
    }
}

// k and l act on the lock screen even when Settings is in front, and do not bring it forward. An
// unknown key returns early and so causes no drawing.
void SimApp::handleKey(int key)
{
    switch (key) {
    case SDLK_k: lockScreen_->toggleKeypad(); break;
    case SDLK_l: lockScreen_->relock(); break;
    // Wraps round: 0, 1, then 0 again.
    case SDLK_TAB: showScreen((current_ + 1) % static_cast<int>(screens_.size())); break;
    case SDLK_BACKSPACE:
    case SDLK_ESCAPE:
        if (current_ == settingsScreenIndex)
            settingsScreen_->goBack();
        break;
    case SDLK_UP:
    case SDLK_DOWN: {
        CGRect frame = chrome_.screenFrame(current_);
        // Scrolls as a wheel would at the middle of the screen in front, one notch a press.
        screen(current_)->wheel(CGPointMake(frame.size.width / 2, frame.size.height / 2),
                                key == SDLK_UP ? -pointsPerNotch : pointsPerNotch);
        break;
    }
    default: return;
    }
    dirty_ = true;
}

// Drains the queue first, so a burst of events costs one drawing at most.
void SimApp::handlePendingEvents()
{
    SDL_Event event;
    while (!quit_ && SDL_PollEvent(&event))
        handle(event);
    if (needsDrawing())
        draw();
    waitOnReadSources();
}

void SimApp::run()
{
    SimClock clock(options_.speed());
    clock.start();
    while (!quit_) {
        // Comes before the drawing test, so that what due timers change is in this pass's picture.
        clock.catchUp();
        if (needsDrawing())
            draw();
        waitOnReadSources();
        // A running animation wakes the loop for each frame. Otherwise the wait lasts until the
        // next timer, or without limit when there is none.
        std::optional<int> wait =
            UIView::animationsRunning() ? std::optional<int>(kFrameMilliseconds) : clock.millisecondsUntilNextTimer();
        SDL_Event event;
        // A timeout returns 0 and leaves no event to handle; the loop then goes round for the
        // timer or the frame.
        if (wait ? SDL_WaitEventTimeout(&event, *wait) : SDL_WaitEvent(&event))
            handle(event);
        while (!quit_ && SDL_PollEvent(&event))
            handle(event);
    }
}
