/*
 * Talks to an X display over a connection of its own to picture, make, change and inspect windows.
 * Queries wait for the server's reply and turn a missing one into an empty or fallback result.
 * Calls that change a window send their requests and then make one round trip, so that the server
 * has handled them before the call returns and another client can rely on the new state. Callers
 * check isConnected() first, because the screen data that root() and makeWindow() read comes with
 * a working connection.
 */
#include "XTestClient.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>
#include <xcb/xcb_image.h>

namespace {

// XCB replies are allocated with malloc and belong to the caller, hence free as the deleter. A
// null reply may be passed in: the pointer is then empty and free is not called.
template <typename Reply> std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply)
{
    return {reply, &std::free};
}

}  // namespace

// xcb_connect returns a connection object even when it fails, so the failure shows in
// isConnected() and the destructor can disconnect in either case.
XTestClient::XTestClient(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {}

XTestClient::~XTestClient()
{
    xcb_disconnect(connection_);
}

bool XTestClient::isConnected() const
{
    return xcb_connection_has_error(connection_) == 0;
}

std::uint32_t XTestClient::root() const
{
    // The root of the display's first screen, whichever screen the display name asks for.
    return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

std::optional<ScreenPicture> XTestClient::capture(std::uint32_t window) const
{
    // The image request needs an exact extent, so the size is asked for first. A window that is
    // gone ends the capture here.
    std::optional<std::pair<int, int>> extent = size(window);
    if (!extent)
        return std::nullopt;
    xcb_image_t* image = xcb_image_get(connection_, window, 0, 0, static_cast<std::uint16_t>(extent->first),
                                       static_cast<std::uint16_t>(extent->second), ~0U, XCB_IMAGE_FORMAT_Z_PIXMAP);
    // The server refuses the picture when, for example, the window is not mapped or has shrunk
    // since its size was read.
    if (!image)
        return std::nullopt;
    ScreenPicture picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // Read pixel by pixel through the library, which deals with the image's byte order and bits
    // per pixel; the mask drops what lies above the 24 colour bits.
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
                xcb_image_get_pixel(image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) & 0xffffff;
    }
    xcb_image_destroy(image);
    return picture;
}

std::uint32_t XTestClient::makeWindow(int width, int height)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    std::uint32_t window = xcb_generate_id(connection_);
    // The values go in the order of the mask bits; here there is one, the background the server
    // fills the window with when it is mapped.
    const std::uint32_t values[] = {screen->black_pixel};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    xcb_map_window(connection_, window);
    // The answer itself is of no interest. The server handles a client's requests in order, so
    // once it arrives the window exists and the map request has been handled.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return window;
}

void XTestClient::resize(std::uint32_t window, int width, int height)
{
    // Width comes before height, as their bits do in the mask.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestClient::destroy(std::uint32_t window)
{
    xcb_destroy_window(connection_, window);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestClient::paintBlack(std::uint32_t window)
{
    std::optional<std::pair<int, int>> extent = size(window);
    if (!extent)
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_gcontext_t gc = xcb_generate_id(connection_);
    const std::uint32_t values[] = {screen->black_pixel};
    // The context is made for this window, so that it matches the window's depth and screen, and
    // it is freed once the fill has been requested.
    xcb_create_gc(connection_, gc, window, XCB_GC_FOREGROUND, values);
    const xcb_rectangle_t all = {0, 0, static_cast<std::uint16_t>(extent->first),
                                 static_cast<std::uint16_t>(extent->second)};
    xcb_poly_fill_rectangle(connection_, window, gc, 1, &all);
    xcb_free_gc(connection_, gc);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::optional<std::pair<int, int>> XTestClient::size(std::uint32_t window) const
{
    auto geometry = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry)
        return std::nullopt;
    return std::make_pair(static_cast<int>(geometry->width), static_cast<int>(geometry->height));
}

bool XTestClient::anyoneListensToInput(std::uint32_t window) const
{
    // Exposure and structure events are left out, so a client that merely redraws the window or
    // follows its size does not count as listening.
    constexpr std::uint32_t kInput = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                     XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                     XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                     XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_MOTION |
                                     XCB_EVENT_MASK_KEYMAP_STATE | XCB_EVENT_MASK_FOCUS_CHANGE;
    auto attributes =
        owned(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // The mask joins the selections of all clients, not just this one's. A window that cannot be
    // queried counts as listened to, so a check that nobody listens cannot pass on a missing
    // window.
    return !attributes || (attributes->all_event_masks & kInput) != 0;
}

std::uint32_t XTestClient::findWindow(const std::string& title) const
{
    // Direct children of the root alone are searched; a window placed inside another one is not
    // found.
    auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root()), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
        // The length is in units of four bytes, so up to 1024 bytes of the title are read. A name
        // stored under a type other than STRING comes back empty.
        auto name = owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, children[index], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256),
            nullptr));
        if (!name)
            continue;
        std::string text(static_cast<const char*>(xcb_get_property_value(name.get())),
                         static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
        if (text == title)
            return children[index];
    }
    return 0;
}
