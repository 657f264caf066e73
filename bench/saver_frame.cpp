// One frame of the saver at a desktop's and a 4K screen's size: the lock
// screen of the sample device (wallpaper, clock, the list in its column)
// drawn with the renderer and put into a window of a virtual X server, as
// dayvane-saver does at each refresh. Draw alone (off-screen), and draw and
// put (drawn in place in shared memory where the server offers it), each
// waited for by a round trip. Counters: the frame's bytes and the process's peak
// resident memory. Needs $DISPLAY and $DAYVANE_BENCH_DEVICE (a device
// folder); bench/saver-frame.sh gives both.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <sys/resource.h>

#include <springboard/SBAwayView.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UIViewRenderer.h>
#include <xcb/xcb.h>

#include "lockscreen/LockScreenSession.h"
#include "saver/FramePresenter.h"
#include "saver/SaverOptions.h"

namespace {

struct Screen {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    std::unique_ptr<LockScreenSession> session;
    std::unique_ptr<FramePresenter> presenter;
};

void waitForServer(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The session and a window of `width` x `height` pixels; none without a display or a device.
std::unique_ptr<Screen> openScreen(int width, int height, std::string& why)
{
    const char* device = std::getenv("DAYVANE_BENCH_DEVICE");
    if (!device) {
        why = "DAYVANE_BENCH_DEVICE is not set (run bench/saver-frame.sh)";
        return nullptr;
    }
    auto screen = std::make_unique<Screen>();
    screen->connection = xcb_connect(nullptr, nullptr);
    if (int error = xcb_connection_has_error(screen->connection)) {
        xcb_disconnect(screen->connection);
        why = "no display (run bench/saver-frame.sh): connection error " + std::to_string(error);
        return nullptr;
    }
    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(screen->connection)).data;
    screen->window = xcb_generate_id(screen->connection);
    xcb_create_window(screen->connection, XCB_COPY_FROM_PARENT, screen->window, root->root, 0, 0,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, root->root_visual, 0, nullptr);
    xcb_map_window(screen->connection, screen->window);

    SaverOptions::ParseResult parsed = SaverOptions::parse({"--root", device, "--timezone", "Europe/Berlin"}, nullptr);
    LockScreenOptions options = parsed.options->lockScreen();
    options.setScreenSize(width, height);
    screen->session = std::make_unique<LockScreenSession>(std::move(options));
    if (std::optional<LockScreenSession::Failure> failure = screen->session->start()) {
        why = failure->message;
        return nullptr;
    }
    screen->presenter = std::make_unique<FramePresenter>(screen->connection, screen->window, root->root_depth);
    return screen;
}

void closeScreen(Screen& screen)
{
    screen.presenter.reset();
    screen.session->tearDown();
    xcb_destroy_window(screen.connection, screen.window);
    xcb_disconnect(screen.connection);
}

void reportMemory(benchmark::State& state, int width, int height)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["frame_MiB"] = static_cast<double>(width) * height * 4 / (1024.0 * 1024.0);
    state.counters["peak_RSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void frame(benchmark::State& state, bool put)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::string why;
    std::unique_ptr<Screen> screen = openScreen(width, height, why);
    if (!screen) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        if (put) {
            screen->presenter->drawAndPresent(*screen->session->awayView(), width, height, 1);
        } else {
            UIRenderContext context(CGSizeMake(width, height), 1);
            UIViewRenderer::render(*screen->session->awayView(), context);
        }
        waitForServer(screen->connection);
    }
    if (put)
        state.counters["shm"] = screen->presenter->usesSharedMemory() ? 1 : 0;
    reportMemory(state, width, height);
    closeScreen(*screen);
}

void BM_SaverFrameDraw(benchmark::State& state)
{
    frame(state, false);
}

void BM_SaverFrameDrawAndPut(benchmark::State& state)
{
    frame(state, true);
}

BENCHMARK(BM_SaverFrameDraw)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaverFrameDrawAndPut)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
