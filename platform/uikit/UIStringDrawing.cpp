#include <uikit/UIStringDrawing.h>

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
        if (!module)
            return CGSizeMake(0, 0);
        size = module->measure(text, description);
        TextMetricsCache::shared().rememberSize(description, text, *size);
    }
    return CGSizeMake(std::ceil(size->width), std::ceil(size->height));
}
