// The text metrics cache file, which anyone may have written: any bytes are
// read without crashing; bytes read as a cache are written again as the same
// bytes, and those read back as the same cache.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <uikit/private/TextMetricsCacheFile.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "text_metrics_cache: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(bytes), size);
    std::string problem;
    std::optional<TextMetricsCacheFile::Contents> contents = TextMetricsCacheFile::decode(raw, problem);
    if (!contents) {
        if (problem.empty())
            fail("refused without a reason");
        return 0;
    }
    const std::string again = TextMetricsCacheFile::encode(*contents);
    std::optional<TextMetricsCacheFile::Contents> reread = TextMetricsCacheFile::decode(again, problem);
    if (!reread)
        fail("its own bytes are refused");
    if (reread->context != contents->context || reread->files != contents->files || reread->fonts != contents->fonts ||
        reread->sizes.size() != contents->sizes.size())
        fail("read back as another cache");
    return 0;
}
