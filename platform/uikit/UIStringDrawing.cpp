/*
 * Measures text for a single line and rewrites text of several lines into one. Measuring asks the
 * shared cache first and the drawing module only on a miss, while rewriting is one pass over the
 * UTF-8 bytes that needs neither.
 */
#include <uikit/UIStringDrawing.h>

#include <algorithm>
#include <cmath>

#include <uikit/UIFont.h>
#include <uikit/private/DrawingModuleLoader.h>
#include <uikit/private/TextMetricsCache.h>

CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font)
{
    std::shared_ptr<UIFont> used = font ? font : UIFont::systemFontOfSize(UIFont::systemFontSize());
    if (!used)
        return CGSizeMake(0, 0);
    const std::string& description = used->resolvedDescription();
    std::optional<CGSize> size = TextMetricsCache::shared().size(description, text);
    if (!size) {
        drawing::Module* module = DrawingModuleLoader::module();
        // Without a module the size is zero and nothing is cached, so a later call tries again.
        if (!module)
            return CGSizeMake(0, 0);
        size = module->measure(text, description);
        TextMetricsCache::shared().rememberSize(description, text, *size);
    }
    // The cache holds the exact size; rounding is done on each return.
    return CGSizeMake(std::ceil(size->width), std::ceil(size->height));
}

namespace {

// The length of the control character or line separator at `position`, or 0:
// C0 and C1 controls, DEL, U+2028 and U+2029.
std::size_t breakLength(std::string_view text, std::size_t position)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(position);
    if (lead < 0x20 || lead == 0x7F)
        return 1;
    if (lead == 0xC2 && position + 1 < text.size() && byte(position + 1) >= 0x80 && byte(position + 1) <= 0x9F)
        return 2;
    if (lead == 0xE2 && position + 2 < text.size() && byte(position + 1) == 0x80 &&
        (byte(position + 2) == 0xA8 || byte(position + 2) == 0xA9))
        return 3;
    return 0;
}

}  // namespace

std::string singleLineText(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    bool broken = false;  // a run of breaks since the last character kept
    for (std::size_t position = 0; position < text.size();) {
        if (const std::size_t length = breakLength(text, position)) {
            broken = true;
            position += length;
            continue;
        }
        if (broken && text[position] == ' ') {
            ++position;
            continue;
        }
        if (broken) {
            // Blanks before the break are dropped only now, once a kept character follows. "a \n\n
            // b" gives "a, b", and "a,\nb" gives "a, b" without a second comma.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (!line.empty())
                line += line.back() == ',' ? " " : ", ";
            broken = false;
        }
        // Copied byte by byte: the trailing bytes of a UTF-8 character lie in 0x80 to 0xBF, which
        // breakLength() does not take for a break.
        line += text[position++];
    }
    // A break at the end adds no comma, but the blanks before it still go.
    if (broken)
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
    return line;
}
