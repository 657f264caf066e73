// The lock screen's command line, one argument per NUL-separated piece. A
// line that does not parse must say why in one line; one that does must
// hold what parsing promises: a list frame on the screen, a scale in range,
// a picture the renderer can draw, a follow with at most one --run and no
// other action, a warning of one line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <uikit/UIViewRenderer.h>

#include "lockscreen/LockScreenOptions.h"

namespace {

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "lockscreen_options: %s\n", why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1);
    for (std::size_t index = 0; index < size; ++index) {
        if (data[index] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[index]);
    }
    LockScreenOptions::ParseResult parsed = LockScreenOptions::parse(arguments, "/run/user/1000");
    if (!parsed.options) {
        if (!parsed.help && (parsed.error.empty() || parsed.error.find('\n') != std::string::npos))
            fail("an error that is not one line");
        return 0;
    }
    const LockScreenOptions& options = *parsed.options;
    if (parsed.warning.find('\n') != std::string::npos)
        fail("a warning that is not one line");
    if (options.pngPath() && (options.screenWidth() * options.scale() > UIViewRenderer::kMaximumPixels ||
                              options.screenHeight() * options.scale() > UIViewRenderer::kMaximumPixels))
        fail("a picture larger than the renderer draws");
    if (!(options.scale() >= 0.5 && options.scale() <= 4))
        fail("a scale out of range");
    if (std::optional<CGRect> frame = options.listFrame()) {
        if (frame->origin.x < 0 || frame->origin.y < 0 || frame->size.width < 0 || frame->size.height < 0 ||
            frame->origin.x + frame->size.width > options.screenWidth() + 0.5 ||
            frame->origin.y + frame->size.height > options.screenHeight() + 0.5)
            fail("a list frame off the screen");
    }
    if (options.follows() && options.actions().size() > 1)
        fail("a follow with more than one action");
    return 0;
}
