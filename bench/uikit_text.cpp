// Text measuring and drawing: what a calendar view pays at construction (97
// widths) and per frame (a label per row field).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UIStringDrawing.h>

namespace {

// The 96 quarter-hour times of a day and the all-day text.
std::vector<std::string> timeTexts(int salt)
{
    // This text carries no salt, so it is the same in each call while the 96 times change with the
    // salt.
    std::vector<std::string> texts{"all-day"};
    for (int k = 0; k < 96; ++k) {
        char text[32];
        // Quarter k falls in hour k / 4 at minute (k % 4) * 15: k = 37 with salt 3 gives "9:15
        // #3".
        std::snprintf(text, sizeof text, "%d:%02d #%d", k / 4, (k % 4) * 15, salt);
        texts.push_back(text);
    }
    return texts;
}

void BM_FontWithNameCached(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(UIFont::fontWithName("Helvetica-Bold", 17));
}
BENCHMARK(BM_FontWithNameCached);

void BM_FontWithNameNewSize(benchmark::State& state)
{
    // Every size a first: the name's face is known, the font object is new.
    CGFloat size = 20;
    for (auto _ : state) {
        // The step comes before the lookup, so the first size asked for is 20.125. Eighths are
        // exact in binary floating point, so no two sizes round to the same value.
        size += 0.125f;
        benchmark::DoNotOptimize(UIFont::fontWithName("Helvetica-Bold", size));
    }
}
// With the count fixed, the sizes end at 20 + 20000 / 8 = 2520; otherwise the library would choose
// how far they climb.
BENCHMARK(BM_FontWithNameNewSize)->Iterations(20000);

void BM_MeasureNewTexts(benchmark::State& state)
{
    auto font = UIFont::fontWithName("Helvetica-Bold", 14);
    int salt = 0;
    for (auto _ : state) {
        // Building 97 strings would otherwise be counted as measuring time.
        state.PauseTiming();
        std::vector<std::string> texts = timeTexts(++salt);
        state.ResumeTiming();
        CGFloat widest = 0;
        for (const std::string& text : texts)
            widest = std::max(widest, sizeWithFont(text, font).width);
        benchmark::DoNotOptimize(widest);
    }
    // 97 is the 96 times plus the all-day text, so the rate is per text; it has to follow
    // timeTexts.
    state.SetItemsProcessed(state.iterations() * 97);
}
BENCHMARK(BM_MeasureNewTexts)->Unit(benchmark::kMicrosecond);

void BM_MeasureCachedTexts(benchmark::State& state)
{
    auto font = UIFont::fontWithName("Helvetica-Bold", 14);
    // Salt 0 is not used by BM_MeasureNewTexts, whose salts start at 1. Built before the loop, the
    // same strings are measured in each pass.
    std::vector<std::string> texts = timeTexts(0);
    for (auto _ : state) {
        CGFloat widest = 0;
        for (const std::string& text : texts)
            widest = std::max(widest, sizeWithFont(text, font).width);
        benchmark::DoNotOptimize(widest);
    }
    state.SetItemsProcessed(state.iterations() * 97);
}
BENCHMARK(BM_MeasureCachedTexts)->Unit(benchmark::kMicrosecond);

void BM_DrawLabelLine(benchmark::State& state)
{
    auto font = UIFont::fontWithName("Helvetica-Bold", 17);
    auto white = UIColor::whiteColor();
    UITextShadow shadow{UIColor::blackColor(), CGSizeMake(1, 1)};
    // Made once, so its setup is not timed and each pass draws over the pixels of the one before.
    UIRenderContext context(CGSizeMake(320, 44), 2);
    for (auto _ : state) {
        context.drawText("Dentist appointment with a rather long title", CGRectMake(60, 2, 250, 21), font, *white, 0,
                         UITextTruncation::Tail, shadow);
    }
}
BENCHMARK(BM_DrawLabelLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
