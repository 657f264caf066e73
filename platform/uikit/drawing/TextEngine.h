#pragma once

// Inside the drawing module only: the process's one font map and text
// context, platform font names resolved to installed fonts, and the one-line
// text layout that both measuring and drawing use. Every call takes the
// engine's lock, as fontconfig and pango objects are not to be shared between
// threads unguarded.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <coregraphics/CGGeometry.h>
#include <uikit/private/DrawingModule.h>

class TextEngine {
public:
    using Face = drawing::Face;  // its description is pango's
    using Metrics = drawing::Metrics;
    using Colour = drawing::Colour;
    using Truncation = drawing::Truncation;

    // Never destroyed: fonts and layouts may be used until the process ends.
    // The listener hears what results depend on.
    static TextEngine& shared(drawing::Listener* listener);

    // The face for a PostScript name: an installed font of that name, else
    // the first installed candidate of the substitution table; none when
    // there is neither. Cached per name.
    std::optional<Face> resolve(std::string_view postScriptName);
    // A face of a pango family (such as "Sans Bold") as the last resort of
    // the system font; none without any font.
    std::optional<Face> resolveFamily(std::string_view familyAndStyle);

    // The description of a face at an absolute size in points ("Nimbus Sans Bold 17px").
    static std::string describe(const Face& face, CGFloat pointSize);
    // The face's ascender and descender at a size. Unhinted metrics grow
    // linearly with the size, so they are read once per face.
    std::optional<Metrics> metrics(const Face& face, CGFloat pointSize);
    // `description` names a face and an absolute size, as describe() makes it.
    // Logical size of the text laid out on one line, in points.
    CGSize measure(std::string_view text, const std::string& description);
    // Draws the text on one line into `rect` (user space of `cr`), centred
    // vertically, aligned 0 left, 1 centre, 2 right.
    void draw(cairo_t* cr, std::string_view text, const std::string& description, CGRect rect, int alignment,
              Truncation truncation, Colour colour);

    // The substitution table's file, found beside the library.
    std::string substitutionTablePath() const;
    // What the engine's results depend on, as it starts: the font
    // configuration's files and folders, font and cache folders, the
    // substitution table, the text libraries.
    std::vector<std::string> startedFiles() const;

    ~TextEngine() = delete;  // lives for the process

private:
    explicit TextEngine(drawing::Listener* listener);

    struct Candidate {
        std::string family;
        std::string style;
        bool embolden = false;  // drawn bolder than the face: a family without a bold face
    };

    void loadSubstitutions();
    std::optional<Face> faceForPattern(FcPattern* pattern, std::string_view expectedPostScriptName,
                                       bool embolden = false);
    std::optional<Face> findByPostScriptName(std::string_view name);
    std::optional<Face> findCandidate(const Candidate& candidate);
    PangoFontDescription* descriptionFor(const std::string& description);
    PangoLayout* layoutFor(PangoContext* context, std::string_view text, const std::string& description);
    // Owned by the cache under `key`; valid until the next call.
    PangoLayout* keepLayout(std::string key, PangoLayout* layout);
    // The text's layout without a width, as measuring and most drawing use it.
    PangoLayout* plainLayout(const std::string& key, std::string_view text, const std::string& description);
    // Owned by the cache; valid until the next call.
    PangoLayout* drawingLayout(std::string_view text, const std::string& description, CGFloat width,
                               Truncation truncation);

    std::mutex mutex_;
    drawing::Listener* listener_;
    PangoFontMap* fontMap_;
    // Measuring and drawing share the context: text is laid out in points
    // for both, so one layout serves both.
    PangoContext* context_;
    std::map<std::string, std::vector<Candidate>, std::less<>> substitutions_;
    bool substitutionsLoaded_ = false;
    std::map<std::string, std::optional<Face>, std::less<>> faces_;
    std::map<std::string, PangoFontDescription*, std::less<>> descriptions_;
    std::map<std::string, std::optional<Metrics>, std::less<>> metrics_;
    std::unordered_map<std::string, CGSize> sizes_;
    std::unordered_map<std::string, PangoLayout*> layouts_;
};
