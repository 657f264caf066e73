#pragma once

// Inside the drawing module only: a drawn surface as a PNG file's bytes.

#include <optional>
#include <string>

#include <cairo.h>

class SurfacePNGEncoder {
public:
    // The pixels of an ARGB32 image surface, as cairo's own writer gives
    // them (RGB when every pixel is opaque, else RGBA with the alpha
    // divided out), compressed for speed rather than size: a lock screen is
    // written for each showing, and cairo's writer spends most of a picture's
    // time trying every row filter at full compression. Unfiltered rows at
    // the fastest level, in strips compressed side by side on several
    // threads. None for another kind of surface or when the encoder fails.
    static std::optional<std::string> encode(cairo_surface_t* surface);
};
