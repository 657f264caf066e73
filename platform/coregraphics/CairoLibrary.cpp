/*
 * Opens cairo at run time and fills a table of its functions, so that callers get either a
 * complete table or null. The outcome of the first shared() call is kept for the life of the
 * process, a failure included, so there is neither a second attempt nor a second log line.
 */
#include <coregraphics/private/CairoLibrary.h>

#include <dlfcn.h>

#include <foundation/NSLog.h>

namespace {

constexpr char kLibraryName[] = "libcairo.so.2";

// The pointer type comes from the table's field, which takes it from cairo's own header, so `name`
// must be the function that field was declared from.
template <typename Function> bool find(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function)
        NSLog("CoreGraphics: %s has no %s", kLibraryName, name);
    return function != nullptr;
}

const CairoLibrary* open()
{
    // Never closed: surfaces may be drawn until the process ends.
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        NSLog("CoreGraphics: the drawing library cannot be opened: %s", error ? error : kLibraryName);
        return nullptr;
    }
    static CairoLibrary library;
    // Stops at the first name not found, which leaves the later fields null; such a partial table
    // is not handed out.
    const bool complete =
        find(handle, "cairo_image_surface_create_for_data", library.imageSurfaceCreateForData) &&
        find(handle, "cairo_surface_destroy", library.surfaceDestroy) &&
        find(handle, "cairo_surface_flush", library.surfaceFlush) && find(handle, "cairo_create", library.create) &&
        find(handle, "cairo_destroy", library.destroy) && find(handle, "cairo_translate", library.translate) &&
        find(handle, "cairo_scale", library.scale) &&
        find(handle, "cairo_set_source_surface", library.setSourceSurface) &&
        find(handle, "cairo_get_source", library.getSource) &&
        find(handle, "cairo_pattern_set_extend", library.patternSetExtend) &&
        find(handle, "cairo_rectangle", library.rectangle) && find(handle, "cairo_fill", library.fill);
    return complete ? &library : nullptr;
}

}  // namespace

const CairoLibrary* CairoLibrary::shared()
{
    static const CairoLibrary* const library = open();
    return library;
}
