/*
 * Connects to the X server, settles on one window and turns its events into three callbacks.
 * open() makes or takes the window, asks for its events and its size, and refuses a window whose
 * pixel layout the renderer cannot fill directly. From then on the owner calls serve(), which
 * drains a batch of events, lets handle() update the size or the end, and reports the outcome once
 * per batch. ended_ is set once and stays: after it serve() takes no more events and reports
 * nothing more.
 */
#include "SaverWindow.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

// A window of its own for trying the saver on a desktop.
constexpr std::uint16_t kOwnWidth = 1280;
constexpr std::uint16_t kOwnHeight = 720;
constexpr const char* kOwnTitle = "Dayvane";
// Exposures and changes of size only: the saver takes no input.
constexpr std::uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// Error codes of the core X protocol, for a request that names a window or a drawable the server
// does not have.
constexpr std::uint8_t kBadWindow = 3;
constexpr std::uint8_t kBadDrawable = 9;
// Enough to drain any burst; a bound so that a flood cannot hold the loop.
constexpr int kMostEventsAServe = 10000;

// xcb hands out replies from malloc that the caller must free; this frees them on each way out.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply* reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

// Waits for the server's answer. The 0 asks it to make the atom if it is new; a result of 0 means
// that no reply came, and callers must check for it.
std::uint32_t internAtom(xcb_connection_t* connection, const char* name)
{
    auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

std::string hex(std::uint32_t window)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

}  // namespace

SaverWindow::~SaverWindow()
{
    if (!connection_)
        return;
    // After an end the window may be gone already, so no request names it; the server drops what
    // is left of this client on disconnect.
    if (ownWindow_ && !ended_)
        xcb_destroy_window(connection_, window_);
    xcb_disconnect(connection_);
}

int SaverWindow::fileDescriptor() const
{
    return xcb_get_file_descriptor(connection_);
}

std::optional<SaverWindow::Failure> SaverWindow::open(const SaverOptions& options)
{
    const char* display = std::getenv("DISPLAY");
    // xcb_connect reads DISPLAY by itself; the variable is fetched above just for the message. It
    // does not return null on failure but a connection in an error state, which the destructor
    // still has to disconnect.
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) {
        std::string which = display && display[0] ? "the display \"" + std::string(display) + "\""
                                                  : std::string("a display (DISPLAY is not set)");
        return Failure{2, "cannot open " + which +
                              " to draw in; for a picture of the lock screen use dayvane-lockscreen --png"};
    }
    return takeWindow(options);
}

std::optional<SaverWindow::Failure> SaverWindow::takeWindow(const SaverOptions& options)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    switch (options.target()) {
    case SaverOptions::Target::OwnWindow: makeOwnWindow(); break;
    case SaverOptions::Target::RootWindow: window_ = screen->root; break;
    case SaverOptions::Target::GivenWindow: window_ = options.windowId(); break;
    }
    // Listening first, so that a change of size between the two asks is not lost.
    xcb_void_cookie_t listen =
        xcb_change_window_attributes_checked(connection_, window_, XCB_CW_EVENT_MASK, &kEventMask);
    // The reply is null when the window does not exist, and also when the connection broke; the
    // checks below tell the two apart.
    auto geometry = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
    auto attributes =
        owned(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), nullptr));
    // As a checked request, its error comes back here and not later through serve(). It is only
    // freed, since a missing window shows in the null replies as well.
    if (xcb_generic_error_t* error = xcb_request_check(connection_, listen))
        std::free(error);
    // A display that goes while the saver starts ends it as one that goes later.
    if (xcb_connection_has_error(connection_))
        return Failure{0, "the display is gone"};
    if (!geometry || !attributes)
        return Failure{2, "there is no window " + hex(window_) + " on the display"};
    depth_ = geometry->depth;
    width_ = geometry->width;
    height_ = geometry->height;
    return checkVisual(attributes->visual);
}

std::optional<SaverWindow::Failure> SaverWindow::checkVisual(std::uint32_t visual)
{
    // The renderer's pixels are 32-bit words of premultiplied ARGB in the
    // machine's byte order: what a 24- or 32-bit true-colour window of a
    // server of the same byte order takes as it is.
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const std::uint8_t machineOrder =
        std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    bool thirtyTwoBits = false;
    // Depth and storage size differ: a server may pack depth 24 into 24 bits a pixel, which would
    // shift the renderer's 32-bit words, so the format of this very depth is looked up.
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        thirtyTwoBits = thirtyTwoBits || (format.data->depth == depth_ && format.data->bits_per_pixel == 32);
    bool trueColour = false;
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t& type = *visuals.data;
                // Only the window's own visual counts, wherever it is listed. The masks demand
                // red, green and blue from the high byte to the low one; with them swapped the
                // colours would be wrong.
                if (type.visual_id == visual)
                    trueColour = type._class == XCB_VISUAL_CLASS_TRUE_COLOR && type.red_mask == 0xff0000 &&
                                 type.green_mask == 0xff00 && type.blue_mask == 0xff;
            }
        }
    }
    // All conditions must hold: depth 24 at 32 bits a pixel with matching masks and byte order
    // passes, while depth 16 fails at once.
    if ((depth_ != 24 && depth_ != 32) || !thirtyTwoBits || !trueColour || setup->image_byte_order != machineOrder)
        return Failure{1, "the window " + hex(window_) + " is not a 24- or 32-bit true-colour window (depth " +
                              std::to_string(depth_) + "); the saver draws in no other"};
    return std::nullopt;
}

void SaverWindow::makeOwnWindow()
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    ownWindow_ = true;
    // No background: every pixel is ours, so the server need not clear
    // what the next frame covers anyway.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, kEventMask};
    // The values must follow the order of the mask bits, back pixmap before event mask, as the
    // protocol reads them by position.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, kOwnWidth, kOwnHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK,
                      values);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(std::strlen(kOwnTitle)), kOwnTitle);
    // WM_CLASS is two strings, instance and class, each ended by a zero byte. sizeof counts the
    // last zero too, 28 bytes in all; strlen would stop after the first name.
    static constexpr char kClass[] = "dayvane-saver\0Dayvane-saver";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof kClass, kClass);
    // Announcing WM_DELETE_WINDOW makes a window manager send a message on closing, which handle()
    // turns into an end, rather than cut the connection.
    const std::uint32_t protocols = internAtom(connection_, "WM_PROTOCOLS");
    deleteWindowAtom_ = internAtom(connection_, "WM_DELETE_WINDOW");
    if (protocols && deleteWindowAtom_)
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, protocols, XCB_ATOM_ATOM, 32, 1,
                            &deleteWindowAtom_);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
}

// Callbacks for exposure and size wait until the batch is drained, so a burst costs one redraw.
// Exposed parts are joined into one rectangle around them: 20 x 20 at (10, 10) and 10 x 10 at (50,
// 5) give 50 x 25 at (10, 5).
void SaverWindow::serve(bool readSocket)
{
    int exposedLeft = 0, exposedTop = 0, exposedRight = 0, exposedBottom = 0;
    bool exposed = false;
    // Compared with the size after the batch: going from 1280 over 1300 to 1320 reports 1320 once,
    // and a change that is taken back reports nothing.
    const int oldWidth = width_;
    const int oldHeight = height_;
    for (int count = 0; count < kMostEventsAServe && !ended_; ++count) {
        xcb_generic_event_t* event =
            readSocket ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_);
        if (!event)
            break;
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_EXPOSE) {
            const auto& expose = *reinterpret_cast<xcb_expose_event_t*>(event);
            if (!exposed) {
                exposedLeft = expose.x;
                exposedTop = expose.y;
                exposedRight = expose.x + expose.width;
                exposedBottom = expose.y + expose.height;
            } else {
                exposedLeft = std::min<int>(exposedLeft, expose.x);
                exposedTop = std::min<int>(exposedTop, expose.y);
                exposedRight = std::max<int>(exposedRight, expose.x + expose.width);
                exposedBottom = std::max<int>(exposedBottom, expose.y + expose.height);
            }
            exposed = true;
        } else {
            handle(event);
        }
        std::free(event);
    }
    // Polling returns null for an empty queue and for a broken connection alike, so the connection
    // is asked here.
    if (!ended_ && xcb_connection_has_error(connection_))
        end("the display is gone");
    if (ended_)
        return;
    // A new size wins over an exposure, as its handler is expected to draw the whole window
    // anyway.
    if ((width_ != oldWidth || height_ != oldHeight) && handler_.resized)
        handler_.resized(width_, height_);
    else if (exposed && handler_.exposed)
        handler_.exposed(exposedLeft, exposedTop, exposedRight - exposedLeft, exposedBottom - exposedTop);
}

void SaverWindow::handle(const void* event)
{
    switch (static_cast<const xcb_generic_event_t*>(event)->response_type & 0x7f) {
    // Type 0 is an error from an unchecked request, such as drawing in a window its owner has
    // destroyed. Errors that name other resources, or have other codes, are ignored.
    case 0: {
        const auto& error = *static_cast<const xcb_generic_error_t*>(event);
        if ((error.error_code == kBadWindow || error.error_code == kBadDrawable) && error.resource_id == window_)
            end("the window " + hex(window_) + " is gone");
        break;
    }
    // Only notes the size; serve() calls the handler later.
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = *static_cast<const xcb_configure_notify_event_t*>(event);
        if (configure.window == window_) {
            width_ = configure.width;
            height_ = configure.height;
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroy = *static_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroy.window == window_)
            end("the window " + hex(window_) + " is gone");
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = *static_cast<const xcb_client_message_event_t*>(event);
        if (ownWindow_ && message.format == 32 && message.data.data32[0] == deleteWindowAtom_)
            end("the window was closed");
        break;
    }
    default: break;
    }
}

// ended_ is set before the handler runs, so the loop in serve() stops after this event and the
// size and exposure callbacks are skipped.
void SaverWindow::end(const std::string& why)
{
    ended_ = true;
    if (handler_.ended)
        handler_.ended(why);
}
