// The settings host's readers of bundle files: a specifier resource (its
// rows) and a Settings entry's manifest, over the same property list. An
// input that starts with byte 1 is a recipe: the next two bytes choose a
// count, and a resource of that many copies of the rest (one row's XML) is
// built, so that long lists are reached too. Every row that comes out must
// be usable as the reader promises, and each left-out row costs one line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>
#include <preferences/PSSpecifierResource.h>
#include <preferences/PreferenceLoaderEntry.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "specifier_resource: %s\n", what);
    std::abort();
}

std::string documentFor(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size < 3 || data[0] != 1)
        return std::string(input);
    const std::size_t count = (std::size_t{data[1]} << 8 | data[2]) % 20000;
    const std::string_view row = input.substr(3);
    std::string out = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>title</key><string>T</string>"
                      "<key>items</key><array>";
    for (std::size_t i = 0; i < count && out.size() + row.size() < PropertyListFile::kMaxFileBytes / 2; ++i)
        out += row;
    return out + "</array></dict></plist>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LogCapture quiet;
    std::optional<PlistValue> list = PropertyListFile::propertyListFromBytes(documentFor(data, size), "fuzz.plist");
    if (!list)
        return 0;
    const std::size_t before = quiet.lines().size();
    PSSpecifierResource::Loaded loaded = PSSpecifierResource::specifiersFromPropertyList(*list, "fuzz", nullptr, {});
    const NSArray* items = list->objectForKey("items").array();
    const std::size_t rows = items ? items->size() : 0;
    const std::size_t lines = quiet.lines().size() - before;
    if (loaded.specifiers.size() > rows)
        fail("more rows than items");
    if (items && list->isDictionary() && lines != rows - loaded.specifiers.size())
        fail("a left-out row did not cost exactly one line");
    for (const auto& specifier : loaded.specifiers) {
        if (!specifier || specifier->cellType() == PSListItemCell)
            fail("a row of a kind a resource cannot name");
        if (!specifier->propertyForKey("key").isNone() && !specifier->propertyForKey("defaults").text())
            fail("a bound row without a domain");
        const std::optional<PSTitleDictionary>& titles = specifier->titleDictionary();
        if (titles && titles->entries().size() > specifier->values().size())
            fail("more titles than values");
    }
    (void)PreferenceLoaderEntry::entryFromManifest(*list, "fuzz.plist");
    return 0;
}
