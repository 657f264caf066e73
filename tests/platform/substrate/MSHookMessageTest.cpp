/*
 * Replaces methods of runtime classes with MSHookMessage and MSHookMessageEx and checks who is
 * called, in which order and with what. The tests register small classes whose methods write to a
 * log in the receiver, send selectors and compare the log. One form returns the previous
 * implementation and the other stores it through a pointer, which matters once other threads are
 * sending. Refused hooks must leave the class and the caller's slot as they were.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <runtime/ObjcRuntime.h>
#include <substrate/MobileSubstrate.h>

namespace {

// The receiver of the methods. It is an ordinary struct passed by reference, so one class can
// serve many instances, each with its own log.
struct Screen {
    std::vector<std::string> calls;
};

using UpdateMethod = void(Screen&);
using ShowMethod = void(Screen&, bool, float);

// Without a superclass the new class gets both methods; with one it gets none of its own and
// inherits them. The tests use different names because a registered class is found by name and
// outlives the test.
Class makeScreenClass(const std::string& name, const std::string& superclassName = "")
{
    std::unique_ptr<ObjcClass> cls = objc_allocateClassPair(superclassName, name);
    if (superclassName.empty()) {
        cls->addMethod<UpdateMethod>("update", [](Screen& self) { self.calls.push_back("original"); });
        // The log text comes from std::to_string, so true and 0.3f give "original 1 0.300000".
        cls->addMethod<ShowMethod>("show:duration:", [](Screen& self, bool showing, float duration) {
            self.calls.push_back("original " + std::to_string(showing) + " " + std::to_string(duration));
        });
    }
    return objc_registerClassPair(std::move(cls));
}

// The plug-in's way: plain functions, each with its saved previous one.
IMP<UpdateMethod> previousOfFirst;
// These are globals because plain functions cannot capture. Both must be filled before a send
// reaches the hooks.
IMP<UpdateMethod> previousOfSecond;
// Calls on before it logs, so the log reads from the oldest implementation to the newest.
void firstHook(Screen& self)
{
    previousOfFirst(self);
    self.calls.push_back("first");
}
void secondHook(Screen& self)
{
    previousOfSecond(self);
    self.calls.push_back("second");
}

}  // namespace

TEST(MSHookMessage, HooksStackAndEachCallsThePreviousOne)
{
    Class screen = makeScreenClass("HookTestStack");
    previousOfFirst = MSHookMessage(screen, "update", &firstHook, nullptr);
    ASSERT_TRUE(previousOfFirst);
    previousOfSecond = MSHookMessage(screen, "update", &secondHook, nullptr);
    ASSERT_TRUE(previousOfSecond);

    Screen instance;
    // Enters secondHook, which calls firstHook, which calls the original. The entries are written
    // on the way back: original, first, second.
    screen->send<UpdateMethod>("update", instance);
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"original", "first", "second"}));

    // The second hook's previous is the first hook.
    instance.calls.clear();
    previousOfSecond(instance);
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"original", "first"}));
}

TEST(MSHookMessage, ArgumentsReachTheReplacementAndThePrevious)
{
    Class screen = makeScreenClass("HookTestArguments");
    // Static, so the lambda can use it without a capture and it still exists while the hook stays
    // on the class.
    static IMP<ShowMethod> previous;
    // The variable is assigned only after the hook is in place. That is enough here because
    // nothing sends before the assignment.
    previous = MSHookMessage<ShowMethod>(screen, "show:duration:", [](Screen& self, bool showing, float duration) {
        self.calls.push_back("hook " + std::to_string(showing) + " " + std::to_string(duration));
        previous(self, showing, duration);
    });
    Screen instance;
    screen->send<ShowMethod>("show:duration:", instance, true, 0.3f);
    // This hook logs before it calls on, so its entry comes first.
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"hook 1 0.300000", "original 1 0.300000"}));
}

TEST(MSHookMessage, InheritedSelectorIsHookedOnTheSubclassOnly)
{
    makeScreenClass("HookTestParent");
    Class child = makeScreenClass("HookTestChild", "HookTestParent");
    Class parent = objc_getClass("HookTestParent");
    static IMP<UpdateMethod> previous;
    // The child has no "update" of its own, so the previous one is the parent's method.
    previous = MSHookMessage<UpdateMethod>(child, "update", [](Screen& self) {
        previous(self);
        self.calls.push_back("child hook");
    });
    ASSERT_TRUE(previous);
    Screen instance;
    child->send<UpdateMethod>("update", instance);
    parent->send<UpdateMethod>("update", instance);
    // The first two entries come from the send to the child, the last from the parent, which must
    // not run the hook.
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"original", "child hook", "original"}));
}

// Each case leaves the class as it was and gives an empty previous.
TEST(MSHookMessage, HookThatCannotBeInstalledChangesNothing)
{
    Class screen = makeScreenClass("HookTestRefused");
    struct Case {
        const char* what;
        Class cls;
        const char* selector;
    };
    for (const Case& refused : {Case{"no class", nullptr, "update"}, Case{"no such selector", screen, "redraw"}}) {
        EXPECT_FALSE(MSHookMessage<UpdateMethod>(refused.cls, refused.selector, [](Screen& self) {
            self.calls.push_back("hook");
        })) << refused.what;
    }
    // The selector exists but its method also takes a float. The types have to match in full, or a
    // caller and the replacement would disagree about the arguments.
    EXPECT_FALSE(MSHookMessage<void(Screen&, bool)>(screen, "show:duration:", [](Screen&, bool) {}))
        << "other signature";
    // The refused hook must not have added the selector as a new method.
    EXPECT_FALSE(screen->respondsToSelector("redraw"));
    Screen instance;
    screen->send<UpdateMethod>("update", instance);
    screen->send<ShowMethod>("show:duration:", instance, false, 1.0f);
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"original", "original 0 1.000000"}));
}

TEST(MSHookMessage, PrefixKeepsThePreviousUnderAPrefixedSelector)
{
    Class screen = makeScreenClass("HookTestPrefix");
    // The returned value is dropped: the original is reached through "orig_" joined to "update".
    MSHookMessage<UpdateMethod>(
        screen, "update", [](Screen& self) { self.calls.push_back("hook"); }, "orig_");
    Screen instance;
    screen->send<UpdateMethod>("orig_update", instance);
    screen->send<UpdateMethod>("update", instance);
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"original", "hook"}));
}

// Hooks installed while other threads keep sending: each hook finds its
// previous implementation stored before it can run.
TEST(MSHookMessageEx, HooksInstalledWhileOtherThreadsSendAlwaysHaveTheirPrevious)
{
    Class screen = makeScreenClass("HookTestWhileSending");
    constexpr int kHooks = 40;
    // Static storage gives the slots fixed addresses to pass to the hooking call and lets the
    // lambdas capture nothing but their index.
    static std::array<IMP<UpdateMethod>, kHooks> previous;
    std::atomic<bool> stop = false;
    std::atomic<long> sends = 0;
    std::vector<std::thread> senders;
    for (int index = 0; index < 4; ++index) {
        senders.emplace_back([&] {
            while (!stop) {
                // A fresh receiver for each send keeps the log private to its thread; only the two
                // atomics and the class are shared.
                Screen instance;
                screen->send<UpdateMethod>("update", instance);
                ++sends;
            }
        });
    }
    // Waits for eight more sends from all threads together, say from 100 to 108, so that sending
    // really goes on between one hook and the next.
    auto letThemSend = [&] {
        for (long until = sends + 8; sends < until;)
            std::this_thread::yield();
    };
    letThemSend();
    for (int index = 0; index < kHooks; ++index) {
        // Another thread may run the new hook before this call returns, so the slot is handed over
        // instead of being assigned from a result.
        bool hooked = MSHookMessageEx<UpdateMethod>(
            screen, "update",
            [index](Screen& self) {
                previous[index](self);
                self.calls.push_back(std::to_string(index));
            },
            &previous[index]);
        // Not an ASSERT: returning here would destroy threads that are still joinable, which ends
        // the whole program.
        EXPECT_TRUE(hooked);
        if (!hooked)
            break;
        letThemSend();
    }
    stop = true;
    for (std::thread& sender : senders)
        sender.join();

    Screen instance;
    screen->send<UpdateMethod>("update", instance);
    // The original and forty hooks make 41 entries, from "original" through "0" up to "39", as
    // each hook calls on before it logs.
    ASSERT_EQ(instance.calls.size(), std::size_t(kHooks + 1));
    EXPECT_EQ(instance.calls.front(), "original");
    EXPECT_EQ(instance.calls.back(), std::to_string(kHooks - 1));
}

TEST(MSHookMessageEx, RefusedHookLeavesThePreviousSlotAlone)
{
    Class screen = makeScreenClass("HookTestExRefused");
    // Starts out filled, so a refusal that cleared the slot would be noticed.
    IMP<UpdateMethod> previous = [](Screen&) {};
    EXPECT_FALSE(MSHookMessageEx<UpdateMethod>(
        screen, "redraw", [](Screen&) {}, &previous));
    EXPECT_TRUE(previous);
}
