// The string-table parser. An input that starts with a byte from 1 to 4 is a
// recipe: the next bytes choose a size, and a table is built from them (many
// entries, many malformed lines, one comment over many lines, the rest of
// the bytes as UTF-16), so that sizes near the cap are reached too. Anything
// else is parsed as it is. Every text that comes out must be UTF-8.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <foundation/NSLog.h>
#include <foundation/StringTable.h>

namespace {

bool isValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > text.size())
            return false;
        std::uint32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = value << 6 | (next & 0x3F);
        }
        const std::uint32_t minimum = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string repeated(const std::string& line, std::size_t times)
{
    std::string out;
    out.reserve(line.size() * times);
    for (std::size_t i = 0; i < times && out.size() + line.size() <= StringTable::kMaxFileBytes; ++i)
        out += line;
    return out;
}

std::string documentFor(const std::uint8_t* data, std::size_t size)
{
    const auto byte = [&](std::size_t i) -> std::size_t { return i < size ? data[i] : 0; };
    const std::size_t count = (byte(1) << 16 | byte(2) << 8 | byte(3)) % 200000;
    const std::string rest(reinterpret_cast<const char*>(data) + std::min<std::size_t>(size, 4),
                           size - std::min<std::size_t>(size, 4));
    switch (data[0]) {
    case 1: return repeated("\"key\" = \"value \\U2605\";\n", count) + rest;
    case 2: return repeated(rest.empty() ? std::string("x = ;\n") : rest + "\n", count);
    case 3: return repeated("\"a\" = /*\n", count) + "*/ " + rest;
    case 4: {
        std::string out = (byte(1) & 1) ? "\xFF\xFE" : "\xFE\xFF";
        return out + rest;
    }
    default: return std::string(reinterpret_cast<const char*>(data), size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    LogCapture quiet;
    const auto table = StringTable::parse(documentFor(data, size), "fuzz.strings");
    if (quiet.lines().size() > 2) {
        std::fprintf(stderr, "string_table: %zu log lines for one table\n", quiet.lines().size());
        std::abort();
    }
    for (const auto& [key, value] : table) {
        if (!isValidUtf8(key) || !isValidUtf8(value)) {
            std::fprintf(stderr, "string_table: a text that is not UTF-8\n");
            std::abort();
        }
    }
    return 0;
}
