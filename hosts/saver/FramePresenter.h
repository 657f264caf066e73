#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <uikit/UIRenderContext.h>

struct xcb_connection_t;
class UIView;

// Puts frames drawn off-screen into a window in one step: each frame goes
// into a pixmap of the window's size (drawn in place in shared memory where
// the server offers it, else sent in bands of requests the server accepts)
// and is then copied into the window, so the window never shows half a
// frame. The last frame stays in the pixmap for exposures. Main thread only.
class FramePresenter {
public:
    FramePresenter(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth);
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Draws `root` with the renderer at `scale` as a frame of the window's
    // size in pixels, `width` x `height`, and shows it.
    void drawAndPresent(UIView& root, int width, int height, CGFloat scale);
    // Shows `frame` (cut to the window's size; what it does not cover is
    // black).
    void present(const UIRenderContext::PixelRows& frame, int width, int height);
    // Shows a part of the last frame again.
    void repaint(int x, int y, int width, int height);

    bool usesSharedMemory() const { return segment_ != 0; }

private:
    void resize(int width, int height);
    void attachSharedMemory(std::size_t bytes);
    void detachSharedMemory();
    void upload(const UIRenderContext::PixelRows& frame);
    void putSharedMemory();
    void copyToWindow();

    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint8_t depth_;
    std::uint32_t pixmap_ = 0;
    std::uint32_t gc_ = 0;
    int width_ = 0;
    int height_ = 0;
    // The shared segment, the server's name for it, and where it is mapped.
    int sharedId_ = -1;
    std::uint32_t segment_ = 0;
    std::uint8_t* shared_ = nullptr;
    bool serverHasSharedMemory_ = false;
};
