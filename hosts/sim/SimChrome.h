#pragma once

#include <optional>
#include <string>
#include <vector>

#include <coregraphics/CGGeometry.h>

class UIRenderContext;

// What the window has around the device's screens, and where everything
// stands, in points: a tab strip on top (a tab a screen; side by side each
// tab stands over its screen), the screens, and a status line under them.
class SimChrome {
public:
    SimChrome(CGSize screenSize, int screenCount, bool sideBySide);

    CGSize windowSize() const;
    // Where screen `index` stands in the window; side by side every screen
    // shows, else each takes the one place.
    CGRect screenFrame(int index) const;
    CGRect tabFrame(int index) const;
    // The tab under a point of the window, if any.
    std::optional<int> tabAt(CGPoint point) const;
    // The screen under a point of the window, of those that show (`current` alone unless side by side).
    std::optional<int> screenAt(CGPoint point, int current) const;
    bool showsScreen(int index, int current) const { return sideBySide_ || index == current; }

    // Draws the tab strip and the status line (the screens are the window's business).
    void draw(UIRenderContext& context, const std::vector<std::string>& titles, int current,
              const std::string& status) const;

    static constexpr CGFloat tabStripHeight = 28;
    static constexpr CGFloat statusLineHeight = 22;
    static constexpr CGFloat gap = 12;

private:
    CGSize screenSize_;
    int screenCount_;
    bool sideBySide_;
};
