/*
 * Puts rendered frames into an X window by way of a pixmap on the server. A frame reaches the
 * pixmap either through a memory segment shared with the server, into which a view tree can be
 * drawn directly, or as image data sent over the connection; the pixmap is then copied to the
 * window. A nonzero segment_ means the shared way is in use, and resize() replaces pixmap and
 * segment together so that their sizes agree. The pixmap keeps the last frame, which lets
 * repaint() restore parts of the window without drawing.
 */
#include "FramePresenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

#include <uikit/UIViewRenderer.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

constexpr int kBytesAPixel = 4;
// Room for the request's own header within the server's largest request.
constexpr std::size_t kRequestHeaderBytes = 64;

}  // namespace

FramePresenter::FramePresenter(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth)
    : connection_(connection), window_(window), depth_(depth)
{
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    serverHasSharedMemory_ = shm && shm->present;
    gc_ = xcb_generate_id(connection_);
    // Zero turns graphics exposures off; otherwise the server would answer each copy from the
    // pixmap with an event.
    const std::uint32_t values[] = {0};
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, values);
}

FramePresenter::~FramePresenter()
{
    detachSharedMemory();
    if (pixmap_)
        xcb_free_pixmap(connection_, pixmap_);
    xcb_free_gc(connection_, gc_);
    // The requests above are only queued until this flush; the connection itself is not closed
    // here.
    xcb_flush(connection_);
}

// Called for each frame, so an unchanged size returns at once. A new pixmap has undefined contents
// until a frame is put into it, which both callers do before copying to the window.
void FramePresenter::resize(int width, int height)
{
    if (width == width_ && height == height_ && pixmap_)
        return;
    if (pixmap_)
        xcb_free_pixmap(connection_, pixmap_);
    detachSharedMemory();
    width_ = width;
    height_ = height;
    pixmap_ = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, depth_, pixmap_, window_, static_cast<std::uint16_t>(width_),
                      static_cast<std::uint16_t>(height_));
    if (serverHasSharedMemory_)
        attachSharedMemory(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * kBytesAPixel);
}

// On failure segment_ stays zero and frames go over the connection. If the system gives no memory,
// the next change of size tries again; if the server refuses the segment, serverHasSharedMemory_
// is cleared and no later resize tries.
void FramePresenter::attachSharedMemory(std::size_t bytes)
{
    sharedId_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (sharedId_ < 0)
        return;
    void* address = shmat(sharedId_, nullptr, 0);
    // shmat says it failed with the address (void*)-1.
    if (reinterpret_cast<std::intptr_t>(address) == -1) {
        shmctl(sharedId_, IPC_RMID, nullptr);
        sharedId_ = -1;
        return;
    }
    shared_ = static_cast<std::uint8_t*>(address);
    segment_ = xcb_generate_id(connection_);
    // The checked attach waits for the server's answer. Removing the id before the server has
    // attached could leave it no segment to find.
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment_, sharedId_, 0));
    // Once the server holds it, the segment goes when both let it go, also
    // when the process is killed.
    shmctl(sharedId_, IPC_RMID, nullptr);
    if (error) {
        // A server on another machine: the frames go over the connection.
        std::free(error);
        shmdt(shared_);
        shared_ = nullptr;
        segment_ = 0;
        sharedId_ = -1;
        serverHasSharedMemory_ = false;
    }
}

void FramePresenter::detachSharedMemory()
{
    if (!segment_)
        return;
    xcb_shm_detach(connection_, segment_);
    shmdt(shared_);
    shared_ = nullptr;
    segment_ = 0;
    sharedId_ = -1;
}

void FramePresenter::drawAndPresent(UIView& root, int width, int height, CGFloat scale)
{
    // A display that went away is told by the window; nothing is sent to it.
    if (width <= 0 || height <= 0 || xcb_connection_has_error(connection_))
        return;
    resize(width, height);
    if (!segment_) {
        // This context takes its size in points: 1280 by 800 pixels at scale 2 make 640 by 400.
        UIRenderContext frame(CGSizeMake(static_cast<CGFloat>(width / scale), static_cast<CGFloat>(height / scale)),
                              scale);
        UIViewRenderer::render(root, frame);
        present(frame.pixelRows(), width, height);
        return;
    }
    // Drawn where the server reads it: no second copy of a frame.
    {
        // The context's scope ends before the put, so drawing is over when the server is told to
        // read.
        UIRenderContext frame(
            UIRenderContext::PixelBuffer{shared_, width_, height_, static_cast<int>(width_ * kBytesAPixel)}, scale);
        UIViewRenderer::render(root, frame);
    }
    putSharedMemory();
    copyToWindow();
}

// The frame's own size may differ from width and height: upload() cuts off what is too large and
// fills what is missing with zeros.
void FramePresenter::present(const UIRenderContext::PixelRows& frame, int width, int height)
{
    if (width <= 0 || height <= 0 || xcb_connection_has_error(connection_))
        return;
    resize(width, height);
    upload(frame);
    copyToWindow();
}

void FramePresenter::copyToWindow()
{
    xcb_copy_area(connection_, pixmap_, window_, gc_, 0, 0, 0, 0, static_cast<std::uint16_t>(width_),
                  static_cast<std::uint16_t>(height_));
    xcb_flush(connection_);
}

// The image is as wide as the segment's rows, so no row has padding to skip. No completion event
// is asked for; the focus query serves as the wait, since the server handles a connection's
// requests in order and so replies to it after the put.
void FramePresenter::putSharedMemory()
{
    xcb_shm_put_image(connection_, pixmap_, gc_, static_cast<std::uint16_t>(width_),
                      static_cast<std::uint16_t>(height_), 0, 0, static_cast<std::uint16_t>(width_),
                      static_cast<std::uint16_t>(height_), 0, 0, depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    // The next frame is drawn into the segment again: the server must be done reading it.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void FramePresenter::upload(const UIRenderContext::PixelRows& frame)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * kBytesAPixel;
    const int columns = std::min(frame.width, width_);
    const int rows = frame.data ? std::min(frame.height, height_) : 0;
    // Fills count rows of the target, starting from row first of the frame. With a frame 100
    // pixels wide and a window of 120, a row has 480 bytes: 400 are copied and 80 zeroed. Rows
    // below the frame, or all of them when it has no data, are zeroed whole, so nothing of an
    // earlier frame or band stays.
    auto copyRows = [&](std::uint8_t* into, int first, int count) {
        for (int row = 0; row < count; ++row) {
            std::uint8_t* line = into + static_cast<std::size_t>(row) * rowBytes;
            const int source = first + row;
            int copied = 0;
            if (source < rows) {
                std::memcpy(line, frame.data + static_cast<std::size_t>(source) * frame.stride,
                            static_cast<std::size_t>(columns) * kBytesAPixel);
                copied = columns;
            }
            std::memset(line + static_cast<std::size_t>(copied) * kBytesAPixel, 0,
                        rowBytes - static_cast<std::size_t>(copied) * kBytesAPixel);
        }
    };
    if (segment_) {
        copyRows(shared_, 0, height_);
        putSharedMemory();
        return;
    }
    // The limit comes in units of four bytes. A limit of 65535 gives 262140 bytes; less 64, that
    // holds 81 rows of 3200 bytes at a width of 800, so a height of 600 goes in seven bands of 81
    // rows and one of 33.
    const std::size_t largest = static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4;
    const std::size_t fitting = largest > kRequestHeaderBytes ? (largest - kRequestHeaderBytes) / rowBytes : 0;
    // At least one row, so that the loop below moves on, and at most the whole height.
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(fitting, 1, static_cast<std::size_t>(height_)));
    std::vector<std::uint8_t> band(static_cast<std::size_t>(bandRows) * rowBytes);
    for (int first = 0; first < height_; first += bandRows) {
        const int count = std::min(bandRows, height_ - first);
        copyRows(band.data(), first, count);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_, static_cast<std::uint16_t>(width_),
                      static_cast<std::uint16_t>(count), 0, static_cast<std::int16_t>(first), 0, depth_,
                      static_cast<std::uint32_t>(static_cast<std::size_t>(count) * rowBytes), band.data());
    }
}

// Source and target are the same rectangle, so the restored part lines up with the rest. Before
// the first frame there is no pixmap to copy from.
void FramePresenter::repaint(int x, int y, int width, int height)
{
    if (!pixmap_)
        return;
    xcb_copy_area(connection_, pixmap_, window_, gc_, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                  static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(height));
    xcb_flush(connection_);
}
