// The property-list reader: load, check, write XML, read again.
//
// An input that starts with a byte from 1 to 6 is a recipe rather than a
// file: the next bytes choose a size and a shape, and a document is built
// from them (nested hundreds of thousands deep, hundreds of thousands wide,
// objects shared over and over, cycles). Small byte mutations alone would
// never reach the sizes at which libplist itself breaks. Anything else is
// read as it is.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "property_list: %s\n%s\n", what, detail.substr(0, 2000).c_str());
    std::abort();
}

class Recipe {
public:
    Recipe(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A count up to about `limit`, biased to the interesting edges.
    std::size_t count(std::size_t limit)
    {
        const unsigned pick = byte();
        const std::size_t value = (byte() << 16) | (byte() << 8) | byte();
        switch (pick % 4) {
        case 0: return value % 200;
        case 1: return 60 + value % 10;  // around the depth limit
        case 2: return limit - 5 + value % 10;
        default: return value % (limit + 1);
        }
    }
    std::string rest() const { return std::string(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 1;
};

// Under the sanitizers libplist takes seconds over a hundred thousand keys
// or objects, which would only slow the search down: below the limit such
// shapes stay smaller (the tests read them whole), above it they are
// refused from the bytes at once.
std::size_t cheaperBelowTheLimit(std::size_t width)
{
    return width <= PropertyListFile::kMaxNodes ? std::min<std::size_t>(width, 20000) : width;
}

std::string xmlLeaf(unsigned kind)
{
    switch (kind % 8) {
    case 0: return "<true/>";
    case 1: return "<integer>-42</integer>";
    case 2: return "<real>2.5</real>";
    case 3: return "<string>a &amp; b</string>";
    case 4: return "<date>2026-12-18T09:00:00Z</date>";
    case 5: return "<data>AAEC</data>";
    case 6: return "<array/>";
    default: return "<dict/>";
    }
}

std::string xmlDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Arrays and dictionaries nested `depth` deep, closed or cut short.
std::string deepXml(Recipe& recipe)
{
    const std::size_t depth = recipe.count(300000);
    const unsigned shape = recipe.byte();
    const auto isDictionary = [&](std::size_t level) { return (shape & 1) ? level % 2 == 1 : (shape & 2) != 0; };
    std::string open, close;
    for (std::size_t i = 0; i < depth; ++i)
        open += isDictionary(i) ? "<dict><key>k</key>" : "<array>";
    for (std::size_t i = depth; i-- > 0;)
        close += isDictionary(i) ? "</dict>" : "</array>";
    std::string body = open + xmlLeaf(recipe.byte()) + close;
    if (shape & 4)
        body.resize(body.size() / 2);
    return xmlDocument(body);
}

// One container with `width` leaves.
std::string wideXml(Recipe& recipe)
{
    std::size_t width = recipe.count(PropertyListFile::kMaxNodes + 10);
    const unsigned kind = recipe.byte();
    const bool dictionary = kind & 0x80;
    width = cheaperBelowTheLimit(dictionary ? width / 2 : width);  // a dictionary: a key and a value each
    std::string body = dictionary ? "<dict>" : "<array>";
    for (std::size_t i = 0; i < width; ++i) {
        if (dictionary)
            body += "<key>" + std::to_string(i) + "</key>";
        body += xmlLeaf(kind);
    }
    body += dictionary ? "</dict>" : "</array>";
    return xmlDocument(body);
}

std::string bigEndian(std::uint64_t value, unsigned size)
{
    std::string out(size, '\0');
    for (unsigned i = 0; i < size; ++i)
        out[size - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string containerMarker(unsigned type, std::size_t count)
{
    if (count < 15)
        return std::string(1, static_cast<char>((type << 4) | count));
    return std::string(1, static_cast<char>((type << 4) | 0xF)) + "\x13" + bigEndian(count, 8);
}

// Objects with four-byte references and offsets.
std::string binaryFile(const std::vector<std::string>& objects, std::size_t root)
{
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::uint64_t table = out.size();
    for (const std::uint64_t offset : offsets)
        out += bigEndian(offset, 4);
    out += std::string(6, '\0') + "\x04\x04" + bigEndian(objects.size(), 8) + bigEndian(root, 8) + bigEndian(table, 8);
    return out;
}

std::string references(const std::vector<std::size_t>& items)
{
    std::string out;
    for (const std::size_t item : items)
        out += bigEndian(item, 4);
    return out;
}

std::string binaryLeaf(unsigned kind)
{
    switch (kind % 6) {
    case 0: return "\x09";
    case 1: return "\x13" + bigEndian(static_cast<std::uint64_t>(-7), 8);
    case 2: return "\x23" + bigEndian(0x4004000000000000ULL, 8);  // 2.5
    case 3: return "\x55hello";
    case 4: return "\x62" + bigEndian(0x2605, 2) + bigEndian(0x0041, 2);
    default: return std::string("\xA0", 1);
    }
}

// A chain of containers `depth` long: each holds the next once or twice
// (sharing), the last may point back (a cycle).
std::string deepBinary(Recipe& recipe)
{
    const std::size_t depth = std::max<std::size_t>(1, recipe.count(120000));
    const unsigned shape = recipe.byte();
    std::vector<std::string> objects;
    for (std::size_t i = 0; i + 1 < depth; ++i) {
        const bool dictionary = (shape & 1) && i % 2 == 1;
        const std::size_t next = i + 1;
        if (dictionary) {
            // The key is the last object.
            objects.push_back(containerMarker(0xD, 1) + references({depth}) + references({next}));
        } else if (shape & 2) {
            objects.push_back(containerMarker(0xA, 2) + references({next, next}));
        } else {
            objects.push_back(containerMarker(0xA, 1) + references({next}));
        }
    }
    if (shape & 4)
        objects.push_back(containerMarker(0xA, 1) + references({(shape >> 4) % depth}));  // back to an earlier one
    else
        objects.push_back(binaryLeaf(recipe.byte()));
    objects.push_back("\x51k");  // the key of every dictionary
    return binaryFile(objects, 0);
}

// One container with `width` references, to distinct leaves or to one shared leaf.
std::string wideBinary(Recipe& recipe)
{
    std::size_t width = recipe.count(PropertyListFile::kMaxNodes + 10);
    const unsigned shape = recipe.byte();
    std::vector<std::string> objects;
    std::vector<std::size_t> items;
    const bool shared = shape & 1;
    const bool longTexts = shape & 2;
    if (longTexts && !shared)
        width = std::min<std::size_t>(width, 260);  // just over the size limit, no more
    else
        width = cheaperBelowTheLimit(width);
    for (std::size_t i = 0; i < width; ++i)
        items.push_back(shared ? 1 : i + 1);
    objects.push_back(containerMarker(0xA, width) + references(items));
    const std::size_t leaves = shared ? 1 : width;
    for (std::size_t i = 0; i < leaves; ++i)
        objects.push_back(longTexts ? "\x5F\x13" + bigEndian(20000, 8) + std::string(20000, 'x')
                                    : binaryLeaf(shape >> 2));
    return binaryFile(objects, 0);
}

// A few objects given by the recipe's bytes: references point anywhere.
std::string craftedBinary(Recipe& recipe)
{
    const std::size_t count = 1 + recipe.byte() % 16;
    std::vector<std::string> objects;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned kind = recipe.byte();
        if (kind % 3 == 0) {
            const std::size_t children = recipe.byte() % 4;
            std::vector<std::size_t> items;
            for (std::size_t c = 0; c < children * ((kind & 8) ? 2 : 1); ++c)
                items.push_back(recipe.byte() % (count + 1));
            objects.push_back(containerMarker((kind & 8) ? 0xD : 0xA, children) + references(items));
        } else {
            objects.push_back(binaryLeaf(kind));
        }
    }
    return binaryFile(objects, recipe.byte() % count);
}

std::string documentFor(const std::uint8_t* data, std::size_t size)
{
    Recipe recipe(data, size);
    switch (data[0]) {
    case 1: return deepXml(recipe);
    case 2: return wideXml(recipe);
    case 3: return deepBinary(recipe);
    case 4: return wideBinary(recipe);
    case 5: return craftedBinary(recipe);
    case 6: return xmlDocument(recipe.rest());  // the bytes as the body of a document
    default: return std::string(reinterpret_cast<const char*>(data), size);
    }
}

// The XML form keeps whole seconds of a date.
PlistValue withWholeSeconds(const PlistValue& value)
{
    if (const NSDate* date = value.date())
        return PlistValue(
            NSDate::dateWithTimeIntervalSinceReferenceDate(std::floor(date->timeIntervalSinceReferenceDate())));
    if (const NSArray* array = value.array()) {
        NSArray out;
        for (const PlistValue& item : *array)
            out.push_back(withWholeSeconds(item));
        return PlistValue(std::move(out));
    }
    if (const NSDictionary* dictionary = value.dictionary()) {
        NSDictionary out;
        for (const auto& [key, item] : *dictionary)
            out.emplace(key, withWholeSeconds(item));
        return PlistValue(std::move(out));
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    LogCapture quiet;
    const std::string document = documentFor(data, size);
    const auto value = PropertyListFile::propertyListFromBytes(document, "fuzz");
    if (!value)
        return 0;
    if (quiet.lines().size() != 0)
        fail("a value read with a log line", quiet.lines().front());
    const auto xml = PropertyListFile::xmlData(*value);
    if (!xml)
        return 0;  // too large once written out, or a text the file cannot hold; logged
    const auto again = PropertyListFile::propertyListFromBytes(*xml, "fuzz again");
    if (!again)
        fail("written XML does not read back", quiet.lines().empty() ? *xml : quiet.lines().back());
    if (!(*again == withWholeSeconds(*value)))
        fail("written XML reads back different", again->description() + "\nwas\n" + value->description());
    const auto xmlAgain = PropertyListFile::xmlData(*again);
    if (!xmlAgain || *xmlAgain != *xml)
        fail("writing again changes the XML", *xml);
    return 0;
}
