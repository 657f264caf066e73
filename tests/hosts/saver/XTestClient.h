#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ScreenPicture.h"

struct xcb_connection_t;

// A test's own client of a display: takes pictures of windows and makes,
// resizes and destroys windows for a saver to draw in, as a locker would.
class XTestClient {
public:
    explicit XTestClient(const std::string& display);
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool isConnected() const;
    std::uint32_t root() const;
    // What the window shows (the root: the whole screen); none when it cannot be read.
    std::optional<ScreenPicture> capture(std::uint32_t window) const;
    // A mapped top-level window of that size.
    std::uint32_t makeWindow(int width, int height);
    void resize(std::uint32_t window, int width, int height);
    void destroy(std::uint32_t window);
    // Paints the whole window black, as another program drawing in it would
    // (the window's owner is told nothing).
    void paintBlack(std::uint32_t window);
    // The size of a window; none when there is no such window.
    std::optional<std::pair<int, int>> size(std::uint32_t window) const;
    // Whether any client listens to the keyboard or the pointer on the window.
    bool anyoneListensToInput(std::uint32_t window) const;
    // The first top-level window whose WM_NAME is `title`, or 0.
    std::uint32_t findWindow(const std::string& title) const;

private:
    xcb_connection_t* connection_ = nullptr;
};
