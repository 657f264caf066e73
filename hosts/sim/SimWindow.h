#pragma once

#include <optional>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
class UIRenderContext;

// The window on the person's display, which shows a drawn surface pixel
// for pixel. Main thread only; SDL's video must be up (SDL_Init).
class SimWindow {
public:
    SimWindow() = default;
    ~SimWindow();
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    // Opens a window of that size in pixels (hidden: not shown to the
    // person, for a picture taken without one). The error line, or none.
    std::optional<std::string> open(const std::string& title, int width, int height, bool hidden);
    // Shows the surface, which must have the window's size in pixels.
    void show(const UIRenderContext& surface);
    // Shows again what was last shown (after the window was covered).
    void present();

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};
