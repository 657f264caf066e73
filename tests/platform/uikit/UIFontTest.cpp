/*
 * Checks how font names become installed faces, and what those faces measure and draw.
 * UIFont::fontWithName takes a name and a size and gives either a font that reports its resolved
 * family, style and description, or null for an unknown name or an unusable size. Two tables hold
 * the expected faces, so the tests depend on the fonts installed on the machine. The metrics are
 * compared with a direct Pango reading of the resolved description, and the weight of emboldened
 * faces is checked by counting drawn pixels. The last tests measure strings with sizeWithFont,
 * including a null font and bytes that are not UTF-8.
 */
#include <uikit/UIFont.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <uikit/UIColor.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UIStringDrawing.h>

namespace {

struct Resolution {
    const char* name;
    const char* family;
    const char* style;
    // GoogleTest prints a parameter with this operator when a test fails; without it the struct
    // would be shown as raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Resolution& r) { return out << r.name; }
};

// What the setup's fonts give: the metric-compatible face first.
const Resolution kResolutions[] = {
    {"Helvetica", "Nimbus Sans", "Regular"},
    {"Helvetica-Bold", "Nimbus Sans", "Bold"},
    {"Helvetica-BoldOblique", "Nimbus Sans", "Bold Italic"},
    {"ArialMT", "Liberation Sans", "Regular"},
    {"Arial-BoldItalicMT", "Liberation Sans", "Bold Italic"},
    {"Courier", "Nimbus Mono PS", "Regular"},
    {"CourierNewPS-BoldMT", "Liberation Mono", "Bold"},
    {"Times-Roman", "Nimbus Roman", "Regular"},
    {"TimesNewRomanPS-ItalicMT", "Liberation Serif", "Italic"},
    {"Verdana-Bold", "DejaVu Sans", "Bold"},
    {"Georgia", "C059", "Roman"},
    // An installed font by its own PostScript name.
    {"LiberationSans-Bold", "Liberation Sans", "Bold"},
    {"DejaVuSansCondensed-Bold", "DejaVu Sans", "Condensed Bold"},
};

class UIFontResolution : public testing::TestWithParam<Resolution> {};

}  // namespace

TEST_P(UIFontResolution, ResolvesToTheInstalledFace)
{
    const Resolution& expected = GetParam();
    auto font = UIFont::fontWithName(expected.name, 17);
    ASSERT_TRUE(font) << expected.name;
    // The font keeps the name it was asked for, while the resolved family names the face that
    // stands in for it: "Helvetica" stays the fontName although the family is "Nimbus Sans".
    EXPECT_EQ(font->fontName(), expected.name);
    EXPECT_EQ(font->pointSize(), 17);
    EXPECT_EQ(font->resolvedFamily(), expected.family);
    EXPECT_EQ(font->resolvedStyle(), expected.style);
}

// The ascender and descender are read without pango_font_get_metrics (which
// also lays out a sample text); they must still be exactly what it gives.
TEST_P(UIFontResolution, MetricsAreThoseOfPangosOwnReading)
{
    // At a large size even a small relative difference between the two readings becomes a visible
    // absolute one, and the comparisons below are exact.
    constexpr CGFloat kSize = 1000;
    auto font = UIFont::fontWithName(GetParam().name, kSize);
    ASSERT_TRUE(font);
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinted metrics are rounded to whole device units. With hinting off the reference values keep
    // their fractions.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    // The context has taken its own copy of the options, so they can be freed here. The default
    // font map is owned by Pango and is not released below, unlike the context, the font, the
    // metrics and the description.
    cairo_font_options_destroy(options);
    // The reference is loaded from the description UIFont itself resolved, so both readings
    // concern the same face and size and the name substitution plays no part.
    PangoFontDescription* description = pango_font_description_from_string(font->resolvedDescription().c_str());
    PangoFont* loaded = pango_font_map_load_font(map, context, description);
    ASSERT_TRUE(loaded);
    PangoFontMetrics* metrics = pango_font_get_metrics(loaded, nullptr);
    // Pango counts in units of 1/PANGO_SCALE and gives the descent as a positive number, while
    // descender() is negative below the baseline: a descent of 2 * PANGO_SCALE must read as -2.
    EXPECT_EQ(font->ascender(), static_cast<CGFloat>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE);
    EXPECT_EQ(font->descender(), -static_cast<CGFloat>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    g_object_unref(loaded);
    pango_font_description_free(description);
    g_object_unref(context);
}

INSTANTIATE_TEST_SUITE_P(Names, UIFontResolution, testing::ValuesIn(kResolutions),
                         [](const testing::TestParamInfo<Resolution>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's test name, and the names must be unique.
                             // "Helvetica-Bold" becomes "Helvetica_Bold"; a new row must not
                             // collide with another after this replacement.
                             std::string name = info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// Every font the settings offer draws in a real face: the setup installs
// these, so a missing package or a slip in the substitution table shows here.
struct OfferedFont {
    const char* name;
    const char* family;
    bool emboldened;  // a look-alike without a bold face, drawn bolder
};

// A false in the last column does not say that the face is light: "Helvetica-Bold" has a real bold
// face and needs no emboldening. The column is true just where the bold weight has to be added to
// a family.
const OfferedFont kOfferedFonts[] = {
    {"AmericanTypewriter", "Courier Prime Code", false},
    {"AmericanTypewriter-Bold", "Courier Prime Code", true},
    {"AppleGothic", "WenQuanYi Micro Hei", false},
    {"ArialMT", "Liberation Sans", false},
    {"Arial-BoldMT", "Liberation Sans", false},
    {"Arial-BoldItalicMT", "Liberation Sans", false},
    {"Arial-ItalicMT", "Liberation Sans", false},
    {"ArialRoundedMTBold", "Liberation Sans", false},
    {"ArialUnicodeMS", "Liberation Sans", false},
    {"Courier", "Nimbus Mono PS", false},
    {"Courier-Bold", "Nimbus Mono PS", false},
    {"Courier-BoldOblique", "Nimbus Mono PS", false},
    {"CourierNewPSMT", "Liberation Mono", false},
    {"CourierNewPS-BoldMT", "Liberation Mono", false},
    {"CourierNewPS-BoldItalicMT", "Liberation Mono", false},
    {"CourierNewPS-ItalicMT", "Liberation Mono", false},
    {"Courier-Oblique", "Nimbus Mono PS", false},
    {"DBLCDTempBlack", "DSEG14 Classic", false},
    {"Georgia", "C059", false},
    {"Georgia-Bold", "C059", false},
    {"Georgia-BoldItalic", "C059", false},
    {"Georgia-Italic", "C059", false},
    {"Helvetica", "Nimbus Sans", false},
    {"Helvetica-Bold", "Nimbus Sans", false},
    {"Helvetica-BoldOblique", "Nimbus Sans", false},
    {"HelveticaNeue", "Nimbus Sans", false},
    {"HelveticaNeue-Bold", "Nimbus Sans", false},
    {"Helvetica-Oblique", "Nimbus Sans", false},
    {"HiraKakuProN-W3", "WenQuanYi Micro Hei", false},
    {"HiraKakuProN-W6", "WenQuanYi Micro Hei", true},
    {"MarkerFelt-Thin", "Yanone Kaffeesatz", false},
    {"STHeitiJ-Light", "WenQuanYi Micro Hei", false},
    {"STHeitiJ-Medium", "WenQuanYi Micro Hei", true},
    {"STHeitiK-Light", "WenQuanYi Micro Hei", false},
    {"STHeitiK-Medium", "WenQuanYi Micro Hei", true},
    {"STHeitiSC-Light", "WenQuanYi Micro Hei", false},
    {"STHeitiSC-Medium", "WenQuanYi Micro Hei", true},
    {"STHeitiTC-Light", "WenQuanYi Micro Hei", false},
    {"STHeitiTC-Medium", "WenQuanYi Micro Hei", true},
    {"TimesNewRomanPSMT", "Liberation Serif", false},
    {"TimesNewRomanPS-BoldMT", "Liberation Serif", false},
    {"TimesNewRomanPS-BoldItalicMT", "Liberation Serif", false},
    {"TimesNewRomanPS-ItalicMT", "Liberation Serif", false},
    {"TrebuchetMS", "DejaVu Sans", false},
    {"TrebuchetMS-Bold", "DejaVu Sans", false},
    {"Trebuchet-BoldItalic", "DejaVu Sans", false},
    {"TrebuchetMS-Italic", "DejaVu Sans", false},
    {"Verdana", "DejaVu Sans", false},
    {"Verdana-Bold", "DejaVu Sans", false},
    {"Verdana-BoldItalic", "DejaVu Sans", false},
    {"Verdana-Italic", "DejaVu Sans", false},
    {"Zapfino", "Z003", false},
};

TEST(UIFont, EveryOfferedFontDrawsInARealFace)
{
    for (const OfferedFont& offered : kOfferedFonts) {
        // Adds the font's name to failures in this pass. The ASSERT_TRUE below leaves the whole
        // test, so rows after an unresolved font are not tried.
        SCOPED_TRACE(offered.name);
        auto font = UIFont::fontWithName(offered.name, 20);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->resolvedFamily(), offered.family);
        bool drawnBold = font->resolvedDescription().find("Bold") != std::string::npos;
        // An implication: the check fails only for a row marked emboldened whose description lacks
        // "Bold". Rows marked false pass either way.
        EXPECT_TRUE(drawnBold || !offered.emboldened) << font->resolvedDescription();
    }
}

// The emboldened weight must reach the drawing, not only the name.
TEST(UIFont, AnEmboldenedFaceDrawsBolderThanItsRegular)
{
    // Draws the same text in the named font on a fresh transparent surface and counts the pixels
    // that are more than half covered, so that faint edges do not blur the comparison.
    auto pixelsInked = [](const char* name) {
        constexpr CGFloat width = 300, height = 40;
        UIRenderContext context(CGSizeMake(width, height), 1);
        context.drawText("Meeting 10:45", CGRectMake(0, 0, width, height), UIFont::fontWithName(name, 24),
                         *UIColor::blackColor(), 0, UITextTruncation::None, std::nullopt);
        int inked = 0;
        // At scale 1 the half steps hit pixel centres, 300 by 40 of them.
        for (CGFloat y = 0.5f; y < height; ++y) {
            for (CGFloat x = 0.5f; x < width; ++x)
                inked += context.pixelAtPoint(CGPointMake(x, y)).alpha > 128 ? 1 : 0;
        }
        return inked;
    };
    // std::pair deduces const char* for both members whatever the lengths of the literals, which
    // gives the pairs one common type and lets them form a list.
    for (auto [regular, bold] : {std::pair{"STHeitiSC-Light", "STHeitiSC-Medium"},
                                 std::pair{"AmericanTypewriter", "AmericanTypewriter-Bold"}}) {
        SCOPED_TRACE(bold);
        // Bold must ink over a tenth more pixels: with 1000 for the regular face, at least 1101.
        // The multiplication has to come first, because 11 / 10 in integers is 1.
        EXPECT_GT(pixelsInked(bold), pixelsInked(regular) * 11 / 10);
    }
}

TEST(UIFont, NoneForANameWithoutAFont)
{
    // Besides unknown and empty names, the list holds known names in lower case: lookup respects
    // case both for substituted names and for an installed font's own PostScript name.
    for (const char* name :
         {"Chalkduster", "Papyrus", "NoSuchFont-Regular", "", "helvetica-bold", "liberationsans-bold", "zapfino"}) {
        EXPECT_FALSE(UIFont::fontWithName(name, 17)) << name;
    }
    // The explicit length, 9 + 1 + 4 = 14, keeps the zero byte and what follows it. Without it the
    // string would end at "Helvetica", which does resolve.
    EXPECT_FALSE(UIFont::fontWithName(std::string("Helvetica\0Bold", 14), 17));
}

TEST(UIFont, NoneForASizeThatIsNoSize)
{
    for (CGFloat size : {0.0f, -3.0f, NAN, INFINITY, 1e9f})
        EXPECT_FALSE(UIFont::fontWithName("Helvetica", size)) << size;
}

TEST(UIFont, MetricsComeFromTheFontAndScaleWithItsSize)
{
    auto small = UIFont::fontWithName("Helvetica-Bold", 17);
    auto large = UIFont::fontWithName("Helvetica-Bold", 34);
    ASSERT_TRUE(small && large);
    // Loose bounds that suit differing faces: at 17 points the ascender must exceed 8.5 and the
    // line height must lie from 15.3 up to, but not including, 34.
    EXPECT_GT(small->ascender(), 17 * 0.5f);
    EXPECT_LT(small->descender(), 0);
    EXPECT_GE(small->lineHeight(), 17 * 0.9f);
    EXPECT_LT(small->lineHeight(), 17 * 2);
    EXPECT_NEAR(large->ascender(), 2 * small->ascender(), 0.1);
    EXPECT_NEAR(large->descender(), 2 * small->descender(), 0.1);

    auto mono = UIFont::fontWithName("Courier", 17);
    ASSERT_TRUE(mono);
    // Same size, different face: the ascender must come from the font and not be a fixed share of
    // the point size.
    EXPECT_NE(mono->ascender(), small->ascender());
}

TEST(UIFont, SystemFontIsHelvetica)
{
    auto system = UIFont::systemFontOfSize(15);
    auto bold = UIFont::boldSystemFontOfSize(15);
    auto helvetica = UIFont::fontWithName("Helvetica", 15);
    ASSERT_TRUE(system && bold && helvetica);
    EXPECT_EQ(system->fontName(), "Helvetica");
    EXPECT_EQ(system->resolvedDescription(), helvetica->resolvedDescription());
    EXPECT_EQ(bold->fontName(), "Helvetica-Bold");
    EXPECT_EQ(bold->resolvedStyle(), "Bold");
    // A size that fontWithName would refuse makes the system font fall back to its standard size,
    // so the result can be used without a null check.
    EXPECT_EQ(UIFont::systemFontOfSize(-1)->pointSize(), UIFont::systemFontSize());
}

TEST(UIStringDrawing, MeasuresOneLineInTheFont)
{
    auto font = UIFont::fontWithName("Helvetica", 17);
    ASSERT_TRUE(font);
    CGSize one = sizeWithFont("Meeting", font);
    CGSize two = sizeWithFont("Meeting Meeting", font);
    EXPECT_GT(one.width, 30);
    // Two words and a space must be clearly wider than one word; the factor stays below 2 to leave
    // room for spacing at the ends.
    EXPECT_GT(two.width, one.width * 1.8);
    EXPECT_EQ(one.height, std::ceil(font->lineHeight()));
    // A line break does not start a second line.
    EXPECT_EQ(sizeWithFont("Meeting\nMeeting", font).height, one.height);
    EXPECT_EQ(sizeWithFont("", font).width, 0);

    auto bold = UIFont::fontWithName("Helvetica-Bold", 17);
    EXPECT_GT(sizeWithFont("Meeting Meeting", bold).width, two.width);
    // No font: the system font at its standard size.
    EXPECT_EQ(sizeWithFont("Meeting", nullptr), sizeWithFont("Meeting", UIFont::systemFontOfSize(14)));
}

TEST(UIStringDrawing, ToleratesTextThatIsNotUTF8)
{
    auto font = UIFont::fontWithName("Helvetica", 17);
    // The literal is split because a hex escape takes as many hex digits as follow, so "\xfecd"
    // would be read as one character. The length 9 counts two letters, two invalid bytes, two
    // letters, the zero byte and two letters.
    CGSize size = sizeWithFont(std::string("ab\xff\xfe"
                                           "cd\0ef",
                                           9),
                               font);
    // Being wider than "abcd" shows that something beyond those four letters was measured: the
    // text was not cut at the zero byte with the invalid bytes dropped.
    EXPECT_GT(size.width, sizeWithFont("abcd", font).width);
}
