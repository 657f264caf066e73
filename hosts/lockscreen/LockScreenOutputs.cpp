/*
 * Sends one drawn screen to the places the options name: the picture first, then the view tree,
 * then the list's text. Each is a file or standard output, where they follow one another in that
 * order. A failed picture does not stop the other two.
 */
#include "LockScreenOutputs.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <springboard/SBAwayView.h>
#include <uikit/UIViewDump.h>
#include <uikit/UIViewRenderer.h>

#include "ListTextPrinter.h"

namespace {

void print(const std::string& text, LockScreenOutputs::Blocks blocks)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (blocks == LockScreenOutputs::Blocks::EndedByEmptyLine)
        std::fputc('\n', stdout);
}

}  // namespace

std::optional<std::string> LockScreenOutputs::write(SBAwayView& screen, UIView* list, bool withList,
                                                    Blocks blocks) const
{
    std::optional<std::string> failure;
    // An unset path compares unequal to "-" and is also false below, so no picture is drawn then.
    if (const std::optional<std::string>& png = options_.pngPath(); png == "-") {
        std::optional<std::string> bytes = UIViewRenderer::PNGData(screen, static_cast<CGFloat>(options_.scale()));
        if (bytes)
            std::fwrite(bytes->data(), 1, bytes->size(), stdout);
        else
            failure = "cannot draw the picture";
    } else if (png) {
        if (options_.pngPathIsDefault()) {
            // Ours to make, also again after a logout emptied the runtime folder.
            std::error_code ignored;
            // An error here is left to writePNG, which then fails and is reported.
            std::filesystem::create_directories(std::filesystem::path(*png).parent_path(), ignored);
        }
        if (!UIViewRenderer::writePNG(screen, static_cast<CGFloat>(options_.scale()), *png))
            failure = "cannot write the picture to " + *png;
    }
    // When both files fail, the picture's message is the one kept.
    if (const std::optional<std::string>& dump = options_.dumpPath()) {
        if (*dump == "-")
            print(UIViewDump::JSONForView(screen), blocks);
        else if (!UIViewDump::writeJSON(screen, *dump) && !failure)
            failure = "cannot write the view dump to " + *dump;
    }
    if (options_.printsText() && withList && list)
        print(ListTextPrinter::textOfView(*list), blocks);
    // Output to a pipe is buffered, so without this a reader following along would get a frame
    // late.
    std::fflush(stdout);
    return failure;
}
