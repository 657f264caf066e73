#pragma once

// Inside the CoreGraphics library only: the drawing library's few functions
// that bitmap contexts use, opened when a context first draws an image, so
// that a process that never does so does not load the library and all it
// needs. None (with one log line) when it cannot be opened.

#include <cairo.h>

struct CairoLibrary {
    decltype(&cairo_image_surface_create_for_data) imageSurfaceCreateForData;
    decltype(&cairo_surface_destroy) surfaceDestroy;
    decltype(&cairo_surface_flush) surfaceFlush;
    decltype(&cairo_create) create;
    decltype(&cairo_destroy) destroy;
    decltype(&cairo_translate) translate;
    decltype(&cairo_scale) scale;
    decltype(&cairo_set_source_surface) setSourceSurface;
    decltype(&cairo_get_source) getSource;
    decltype(&cairo_pattern_set_extend) patternSetExtend;
    decltype(&cairo_rectangle) rectangle;
    decltype(&cairo_fill) fill;

    static const CairoLibrary* shared();
};
