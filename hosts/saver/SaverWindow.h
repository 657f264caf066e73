#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "SaverOptions.h"

struct xcb_connection_t;

// The X window the saver draws in, and the connection to its display (xcb).
// A given window or the root is another program's: the saver only listens
// to its exposures and changes of size (no keyboard or pointer input, no
// grab) and draws in it. Its own window is a plain top-level one that a
// window manager may close. Main thread only.
class SaverWindow {
public:
    struct Failure {
        int status = 2;
        std::string message;
    };
    // What the display told, once its events are served.
    struct Handler {
        // A part of the window in pixels to show again.
        std::function<void(int x, int y, int width, int height)> exposed;
        // The window's new size in pixels.
        std::function<void(int width, int height)> resized;
        // The window or the display went away (or the own window was
        // closed): the line saying which.
        std::function<void(const std::string& why)> ended;
    };

    SaverWindow() = default;
    ~SaverWindow();
    SaverWindow(const SaverWindow&) = delete;
    SaverWindow& operator=(const SaverWindow&) = delete;

    // Connects to $DISPLAY and takes the window the options name (or makes
    // one); the failure or none (status 0 when the display went meanwhile).
    std::optional<Failure> open(const SaverOptions& options);
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    xcb_connection_t* connection() const { return connection_; }
    std::uint32_t window() const { return window_; }
    std::uint8_t depth() const { return depth_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The descriptor to wait on for the display's news.
    int fileDescriptor() const;

    // Handles what the display sent: with `readSocket`, also what waits on
    // the connection; else only what the library already read (while
    // waiting for a reply or writing a large request).
    void serve(bool readSocket);

private:
    std::optional<Failure> takeWindow(const SaverOptions& options);
    std::optional<Failure> checkVisual(std::uint32_t visual);
    void makeOwnWindow();
    // One event or error as the display sent it (32 bytes).
    void handle(const void* event);
    void end(const std::string& why);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    bool ownWindow_ = false;
    std::uint32_t deleteWindowAtom_ = 0;
    std::uint8_t depth_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool ended_ = false;
    Handler handler_;
};
