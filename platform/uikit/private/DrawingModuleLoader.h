#pragma once

// Inside the UIKit library only: the drawing module, opened from beside this
// library the first time it is needed. When it cannot be opened, one line
// says so and every caller gets none: no fonts, no sizes, nothing drawn.

#include <uikit/private/DrawingModule.h>

class DrawingModuleLoader {
public:
    static drawing::Module* module();
};
