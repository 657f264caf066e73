#include <uikit/drawing/TextEngine.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <hb.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>

namespace {

constexpr char kSubstitutionFileName[] = "fontsubstitutions.plist";
constexpr std::uintmax_t kMaxSubstitutionFileBytes = 1024 * 1024;
// Sizes are cached per font and text; a long-running host measuring ever new
// texts starts the cache afresh rather than growing without end.
constexpr std::size_t kMaxCachedSizes = 8192;
// Laid-out lines kept for drawing (a screen's labels, several times over).
constexpr std::size_t kMaxCachedLayouts = 1024;
// The size at which a face's metrics are read, large enough that pango's
// units of 1/1024 point lose nothing when scaled down.
constexpr CGFloat kMetricsReferenceSize = 1000;
// The size at which a resolved face is loaded to check what pango picks:
// the metrics' own, so that the font loaded for the check is the one whose
// metrics are read next, and pango looks it up once.
constexpr double kProbeSize = kMetricsReferenceSize;

// Only these are drawn by pango (Type 1 and bitmap fonts are listed by
// fontconfig but skipped by pango).
bool isUsableFormat(FcPattern* pattern)
{
    FcChar8* format = nullptr;
    if (FcPatternGetString(pattern, FC_FONTFORMAT, 0, &format) != FcResultMatch)
        return false;
    std::string_view name(reinterpret_cast<const char*>(format));
    return name == "TrueType" || name == "CFF";
}

std::optional<std::string> patternString(FcPattern* pattern, const char* object, int index = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value));
}

bool patternHasString(FcPattern* pattern, const char* object, std::string_view wanted)
{
    for (int index = 0;; ++index) {
        std::optional<std::string> value = patternString(pattern, object, index);
        if (!value)
            return false;
        if (*value == wanted)
            return true;
    }
}

struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

FontSet listFonts(FcPattern* pattern)
{
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_FONTFORMAT, FC_FILE, FC_INDEX,
                                            FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FontSet set(FcFontList(nullptr, pattern, objects));
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return set;
}

// Texts reach pango as valid UTF-8 without NUL characters; anything else
// draws as replacement characters instead of being cut or refused.
std::string validText(std::string_view text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    std::string withoutNul;
    withoutNul.reserve(text.size());
    for (char c : text) {
        if (c == '\0')
            withoutNul += "\xEF\xBF\xBD";
        else
            withoutNul += c;
    }
    gchar* valid = g_utf8_make_valid(withoutNul.data(), static_cast<gssize>(withoutNul.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

void configureContext(PangoContext* context)
{
    // Unhinted metrics and unrounded positions: a text is as wide at scale 2
    // as at scale 1, so what was measured is what gets drawn.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

void libraryAnchor() {}

// The ascent and descent that pango_font_get_metrics gives, read the way it
// reads them: from the font's extents, stretched by a transforming pattern
// matrix, in whole pango units. pango_font_get_metrics also lays out a
// sample text to find character widths, which costs ten times as much.
TextEngine::Metrics ascenderAndDescender(PangoFont* font)
{
    hb_font_extents_t extents{};
    hb_font_get_extents_for_direction(pango_font_get_hb_font(font), HB_DIRECTION_LTR, &extents);
    int ascent = extents.ascender;
    int descent = -extents.descender;
    FcMatrix* matrix = nullptr;
    if (PANGO_IS_FC_FONT(font) &&
        FcPatternGetMatrix(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_MATRIX, 0, &matrix) == FcResultMatch &&
        (matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1)) {
        ascent = static_cast<int>(extents.ascender * matrix->yy);
        descent = static_cast<int>(-extents.descender * matrix->yy);
    }
    return {static_cast<CGFloat>(ascent) / PANGO_SCALE, -static_cast<CGFloat>(descent) / PANGO_SCALE};
}

bool hasCacheFolders(FcConfig* config)
{
    FcStrList* folders = FcConfigGetCacheDirs(config);
    if (!folders)
        return false;
    const bool any = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return any;
}

// The machine's configuration, read as FcInit reads it but without FcInit's
// parse of every template in the template folder, done only to describe
// them to configuration tools: a tenth of a short run. Anything unusual
// (a configuration that does not load, or without cache folders) goes
// through FcInit and its fallbacks.
void loadFontConfiguration()
{
    FcConfig* config = FcConfigCreate();
    const bool loaded = config && FcConfigParseAndLoad(config, nullptr, FcTrue) && hasCacheFolders(config) &&
                        FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    if (config)
        FcConfigDestroy(config);  // the current configuration holds a reference of its own
    if (!loaded)
        FcInit();
}

void addFolders(std::vector<std::string>& paths, FcStrList* list)
{
    if (!list)
        return;
    while (FcChar8* path = FcStrListNext(list))
        paths.emplace_back(reinterpret_cast<const char*>(path));
    FcStrListDone(list);
}

// The libraries whose code decides which font a name gets and how wide a
// text is: an update of any of them may change a result.
constexpr const char* kTextLibraries[] = {"libpango",    "libcairo",   "libharfbuzz", "libfontconfig",
                                          "libfreetype", "libfribidi", "libglib",     "libgobject",
                                          "libthai",     "libdatrie",  "libuikit"};

int addTextLibrary(dl_phdr_info* info, std::size_t, void* data)
{
    if (!info->dlpi_name || !info->dlpi_name[0])
        return 0;
    const std::string_view path(info->dlpi_name);
    const std::string_view file = path.substr(path.find_last_of('/') + 1);
    for (const char* library : kTextLibraries) {
        if (file.starts_with(library)) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(path);
            break;
        }
    }
    return 0;
}

// A user's configuration and fonts that fontconfig would read if they were
// there: looked for, so that making them outdates what was resolved without them.
void addUserFontPlaces(std::vector<std::string>& paths)
{
    const char* home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string config = configHome && configHome[0] ? std::string(configHome)
                         : home                      ? std::string(home) + "/.config"
                                                     : std::string();
    std::string data = dataHome && dataHome[0] ? std::string(dataHome)
                       : home                  ? std::string(home) + "/.local/share"
                                               : std::string();
    if (!config.empty()) {
        paths.push_back(config + "/fontconfig");
        paths.push_back(config + "/fontconfig/fonts.conf");
        paths.push_back(config + "/fontconfig/conf.d");
    }
    if (!data.empty())
        paths.push_back(data + "/fonts");
    if (home) {
        paths.push_back(std::string(home) + "/.fonts");
        paths.push_back(std::string(home) + "/.fonts.conf");
        paths.push_back(std::string(home) + "/.fonts.conf.d");
    }
}

}  // namespace

TextEngine& TextEngine::shared(drawing::Listener* listener)
{
    static TextEngine* engine = new TextEngine(listener);
    return *engine;
}

TextEngine::TextEngine(drawing::Listener* listener) : listener_(listener)
{
    loadFontConfiguration();
    listener_->engineStarted(startedFiles());
    fontMap_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(fontMap_);
    configureContext(context_);
}

std::vector<std::string> TextEngine::startedFiles() const
{
    std::vector<std::string> paths;
    addFolders(paths, FcConfigGetConfigFiles(nullptr));
    addFolders(paths, FcConfigGetConfigDirs(nullptr));
    addFolders(paths, FcConfigGetFontDirs(nullptr));
    addFolders(paths, FcConfigGetCacheDirs(nullptr));
    addUserFontPlaces(paths);
    paths.push_back(substitutionTablePath());
    dl_iterate_phdr(addTextLibrary, &paths);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::string TextEngine::substitutionTablePath() const
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryAnchor), &info) && info.dli_fname) {
        std::filesystem::path beside = std::filesystem::path(info.dli_fname).parent_path() / kSubstitutionFileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(beside, error))
            return beside.string();
    }
#ifdef DAYVANE_UIKIT_RESOURCE_DIR
    return (std::filesystem::path(DAYVANE_UIKIT_RESOURCE_DIR) / kSubstitutionFileName).string();
#else
    return kSubstitutionFileName;
#endif
}

void TextEngine::loadSubstitutions()
{
    substitutionsLoaded_ = true;
    std::string path = substitutionTablePath();
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        NSLog("UIFont: no font substitution table at %s", path);
        return;
    }
    if (size > kMaxSubstitutionFileBytes) {
        NSLog("UIFont: font substitution table %s is over %d bytes", path, kMaxSubstitutionFileBytes);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<PlistValue> table = PropertyListFile::propertyListFromBytes(bytes, path);
    if (!table || !table->dictionary()) {
        NSLog("UIFont: font substitution table %s is not a dictionary", path);
        return;
    }
    for (const auto& [name, entry] : *table->dictionary()) {
        std::vector<Candidate> candidates;
        if (const NSArray* list = entry.array()) {
            for (const PlistValue& item : *list) {
                const std::string* family = item.objectForKey("family").text();
                const std::string* style = item.objectForKey("style").text();
                if (family && style)
                    candidates.push_back({*family, *style, item.objectForKey("embolden").boolValue()});
            }
        }
        if (candidates.empty())
            NSLog("UIFont: font substitution for %s names no family and style", name);
        else
            substitutions_.emplace(name, std::move(candidates));
    }
}

std::optional<TextEngine::Face> TextEngine::faceForPattern(FcPattern* pattern, std::string_view expectedPostScriptName,
                                                           bool embolden)
{
    PangoFontDescription* description = pango_fc_font_description_from_pattern(pattern, FALSE);
    // Asking a family that has no bold face for bold lands on this face with
    // fontconfig's synthetic emboldening.
    if (embolden)
        pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
    char* descriptionText = pango_font_description_to_string(description);
    Face face{patternString(pattern, FC_FAMILY).value_or(""), patternString(pattern, FC_STYLE).value_or(""),
              descriptionText};
    if (std::optional<std::string> file = patternString(pattern, FC_FILE))
        listener_->engineUsedFile(*file);
    g_free(descriptionText);

    // Pango matches a description on its own; make sure it lands on this face.
    pango_font_description_set_absolute_size(description, kProbeSize * PANGO_SCALE);
    PangoFont* font = pango_font_map_load_font(fontMap_, context_, description);
    pango_font_description_free(description);
    bool landed = false;
    if (font && PANGO_IS_FC_FONT(font)) {
        FcPattern* loaded = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
        landed = expectedPostScriptName.empty() ||
                 patternString(loaded, FC_POSTSCRIPT_NAME).value_or("") == expectedPostScriptName;
    }
    if (font)
        g_object_unref(font);
    if (!landed)
        return std::nullopt;
    return face;
}

std::optional<TextEngine::Face> TextEngine::findByPostScriptName(std::string_view name)
{
    std::string wanted(name);
    FontSet fonts = listFonts(FcPatternBuild(nullptr, FC_POSTSCRIPT_NAME, FcTypeString,
                                             reinterpret_cast<const FcChar8*>(wanted.c_str()), nullptr));
    if (!fonts)
        return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        // Fontconfig compares names without regard to case; the platform does not.
        if (!isUsableFormat(font) || patternString(font, FC_POSTSCRIPT_NAME) != wanted)
            continue;
        if (std::optional<Face> face = faceForPattern(font, wanted))
            return face;
    }
    return std::nullopt;
}

std::optional<TextEngine::Face> TextEngine::findCandidate(const Candidate& candidate)
{
    FontSet fonts = listFonts(
        FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, reinterpret_cast<const FcChar8*>(candidate.family.c_str()),
                       FC_STYLE, FcTypeString, reinterpret_cast<const FcChar8*>(candidate.style.c_str()), nullptr));
    if (!fonts)
        return std::nullopt;
    // A face listed under several names ("Condensed Bold", "Bold") answers to
    // each; the one whose own style is the one asked for wins.
    FcPattern* best = nullptr;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!isUsableFormat(font) || !patternHasString(font, FC_FAMILY, candidate.family) ||
            !patternHasString(font, FC_STYLE, candidate.style))
            continue;
        if (patternString(font, FC_STYLE) == candidate.style) {
            best = font;
            break;
        }
        if (!best)
            best = font;
    }
    if (!best)
        return std::nullopt;
    return faceForPattern(best, patternString(best, FC_POSTSCRIPT_NAME).value_or(""), candidate.embolden);
}

std::optional<TextEngine::Face> TextEngine::resolve(std::string_view postScriptName)
{
    std::lock_guard lock(mutex_);
    if (auto cached = faces_.find(postScriptName); cached != faces_.end())
        return cached->second;
    std::optional<Face> face;
    if (!postScriptName.empty() && postScriptName.find('\0') == std::string_view::npos) {
        face = findByPostScriptName(postScriptName);
        if (!face) {
            if (!substitutionsLoaded_)
                loadSubstitutions();
            if (auto entry = substitutions_.find(postScriptName); entry != substitutions_.end()) {
                for (const Candidate& candidate : entry->second) {
                    if ((face = findCandidate(candidate)))
                        break;
                }
            }
        }
    }
    faces_.emplace(std::string(postScriptName), face);
    return face;
}

std::optional<TextEngine::Face> TextEngine::resolveFamily(std::string_view familyAndStyle)
{
    std::lock_guard lock(mutex_);
    std::string text(familyAndStyle);
    PangoFontDescription* description = pango_font_description_from_string(text.c_str());
    pango_font_description_set_absolute_size(description, kProbeSize * PANGO_SCALE);
    PangoFont* font = pango_font_map_load_font(fontMap_, context_, description);
    pango_font_description_free(description);
    std::optional<Face> face;
    if (font && PANGO_IS_FC_FONT(font))
        face = faceForPattern(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), "");
    if (font)
        g_object_unref(font);
    return face;
}

std::string TextEngine::describe(const Face& face, CGFloat pointSize)
{
    PangoFontDescription* description = pango_font_description_from_string(face.description.c_str());
    pango_font_description_set_absolute_size(description, static_cast<double>(pointSize) * PANGO_SCALE);
    char* text = pango_font_description_to_string(description);
    std::string result(text);
    g_free(text);
    pango_font_description_free(description);
    return result;
}

PangoFontDescription* TextEngine::descriptionFor(const std::string& description)
{
    auto found = descriptions_.find(description);
    if (found == descriptions_.end())
        found = descriptions_.emplace(description, pango_font_description_from_string(description.c_str())).first;
    return found->second;
}

std::optional<TextEngine::Metrics> TextEngine::metrics(const Face& face, CGFloat pointSize)
{
    std::string reference = describe(face, kMetricsReferenceSize);
    std::lock_guard lock(mutex_);
    auto cached = metrics_.find(reference);
    if (cached == metrics_.end()) {
        std::optional<Metrics> atReference;
        if (PangoFont* font = pango_font_map_load_font(fontMap_, context_, descriptionFor(reference))) {
            atReference = ascenderAndDescender(font);
            g_object_unref(font);
        }
        cached = metrics_.emplace(reference, atReference).first;
    }
    if (!cached->second)
        return std::nullopt;
    CGFloat factor = pointSize / kMetricsReferenceSize;
    return Metrics{cached->second->ascender * factor, cached->second->descender * factor};
}

PangoLayout* TextEngine::layoutFor(PangoContext* context, std::string_view text, const std::string& description)
{
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, descriptionFor(description));
    // One line: a line break in the text is drawn, not followed.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    std::string valid = validText(text);
    pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));
    return layout;
}

PangoLayout* TextEngine::keepLayout(std::string key, PangoLayout* layout)
{
    if (layouts_.size() >= kMaxCachedLayouts) {
        for (auto& [unused, old] : layouts_)
            g_object_unref(old);
        layouts_.clear();
    }
    layouts_.emplace(std::move(key), layout);
    return layout;
}

PangoLayout* TextEngine::plainLayout(const std::string& key, std::string_view text, const std::string& description)
{
    if (auto cached = layouts_.find(key); cached != layouts_.end())
        return cached->second;
    return keepLayout(key, layoutFor(context_, text, description));
}

CGSize TextEngine::measure(std::string_view text, const std::string& description)
{
    std::lock_guard lock(mutex_);
    std::string key = description;
    key += '\0';
    key += text;
    if (auto cached = sizes_.find(key); cached != sizes_.end())
        return cached->second;
    // Kept: a text measured is most often drawn next.
    PangoLayout* layout = plainLayout(key, text, description);
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    CGSize size{static_cast<CGFloat>(logical.width) / PANGO_SCALE, static_cast<CGFloat>(logical.height) / PANGO_SCALE};
    if (sizes_.size() >= kMaxCachedSizes)
        sizes_.clear();
    sizes_.emplace(std::move(key), size);
    return size;
}

PangoLayout* TextEngine::drawingLayout(std::string_view text, const std::string& description, CGFloat width,
                                       Truncation truncation)
{
    std::string key = description;
    key += '\0';
    key += text;
    PangoLayout* plain = plainLayout(key, text, description);
    if (truncation == Truncation::None)
        return plain;
    // Pango cuts only a line wider than the width; one that fits comes out
    // as it was measured.
    const int limit = static_cast<int>(std::floor(width * PANGO_SCALE));
    PangoRectangle logical{};
    pango_layout_get_extents(plain, nullptr, &logical);
    if (logical.width <= limit)
        return plain;
    char widthBytes[sizeof width];
    std::memcpy(widthBytes, &width, sizeof width);
    key += '\0';
    key.append(widthBytes, sizeof width);
    if (auto cached = layouts_.find(key); cached != layouts_.end())
        return cached->second;
    PangoLayout* layout = layoutFor(context_, text, description);
    pango_layout_set_width(layout, limit);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    return keepLayout(std::move(key), layout);
}

void TextEngine::draw(cairo_t* cr, std::string_view text, const std::string& description, CGRect rect, int alignment,
                      Truncation truncation, Colour colour)
{
    std::lock_guard lock(mutex_);
    if (truncation == Truncation::Tail && !(rect.size.width > 0))
        return;
    cairo_matrix_t userToDevice;
    cairo_get_matrix(cr, &userToDevice);
    if (userToDevice.xy != 0 || userToDevice.yx != 0 || !(userToDevice.xx > 0) || !(userToDevice.yy > 0))
        return;  // the renderer only scales and moves
    cairo_save(cr);
    // Drawn under the scale alone. The layout is made in points, as it was
    // measured, and cairo scales its glyphs: telling pango the scale would
    // make it look up and load every font again for the device, and unhinted
    // glyphs land on the same pixels either way.
    cairo_identity_matrix(cr);
    cairo_scale(cr, userToDevice.xx, userToDevice.yy);
    double originX = rect.origin.x + userToDevice.x0 / userToDevice.xx;
    double originY = rect.origin.y + userToDevice.y0 / userToDevice.yy;
    PangoLayout* layout = drawingLayout(text, description, rect.size.width, truncation);

    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    double width = static_cast<double>(logical.width) / PANGO_SCALE;
    double height = static_cast<double>(logical.height) / PANGO_SCALE;
    double x = originX - static_cast<double>(logical.x) / PANGO_SCALE;
    if (alignment == 1)
        x += (rect.size.width - width) / 2;
    else if (alignment == 2)
        x += rect.size.width - width;
    double y = originY + (rect.size.height - height) / 2 - static_cast<double>(logical.y) / PANGO_SCALE;
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}
