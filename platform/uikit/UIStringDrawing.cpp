#include <uikit/UIStringDrawing.h>

#include <cmath>

#include <uikit/UIFont.h>
#include <uikit/private/TextEngine.h>

CGSize sizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font)
{
    std::shared_ptr<UIFont> used = font ? font : UIFont::systemFontOfSize(UIFont::systemFontSize());
    if (!used)
        return CGSizeMake(0, 0);
    CGSize size = TextEngine::shared().measure(text, used->resolvedDescription());
    return CGSizeMake(std::ceil(size.width), std::ceil(size.height));
}
