#include "SimWindow.h"

#include <SDL.h>

#include <uikit/UIRenderContext.h>

SimWindow::~SimWindow()
{
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
}

std::optional<std::string> SimWindow::open(const std::string& title, int width, int height, bool hidden)
{
    Uint32 flags = hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_)
        return std::string("cannot open a window: ") + SDL_GetError();
    // Pixels are drawn by our own renderer; the window only shows them, so
    // software is all it takes and works on every display. Without the hint
    // SDL would show its software surface through OpenGL, and a display
    // without a graphics card would start a thread of Mesa's a processor.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_)
        return std::string("cannot draw in the window: ") + SDL_GetError();
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_)
        return std::string("cannot make the window's picture: ") + SDL_GetError();
    width_ = width;
    height_ = height;
    return std::nullopt;
}

void SimWindow::show(const UIRenderContext& surface)
{
    if (!texture_)
        return;
    UIRenderContext::PixelRows rows = surface.pixelRows();
    if (rows.width != width_ || rows.height != height_ || !rows.data)
        return;
    SDL_UpdateTexture(texture_, nullptr, rows.data, rows.stride);
    present();
}

void SimWindow::present()
{
    if (!renderer_)
        return;
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}
