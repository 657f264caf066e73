#include "private/PropertyListScan.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The compact form: "bplist00", the objects, a table of their offsets, and a
// 32-byte trailer (offset size, reference size, object count, root object,
// table offset). Containers hold object numbers, so objects may be shared
// and, in a hostile file, may contain themselves.

namespace PropertyListScan {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Dates are handed to libplist's 32-bit seconds; outside them its
// conversion of the double is undefined.
constexpr double kEarliestDate = -2147483648.0;
constexpr double kLatestDate = 2147483647.0;

std::uint64_t readBigEndian(const unsigned char* bytes, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

class BinaryScan {
public:
    BinaryScan(std::string_view bytes, const Limits& limits)
        : bytes_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()), limits_(limits)
    {
    }

    std::optional<std::string> run();

private:
    // What an object is, as far as the walk needs to know.
    struct Object {
        bool container = false;
        bool isText = false;
        bool isIdentifier = false;  // read as the dictionary {"CF$UID": number}
        std::uint64_t referencesAt = 0;  // containers: the offset of the object numbers
        std::uint64_t references = 0;  // containers: how many (a dictionary's keys, then its values)
        std::uint64_t keyCount = 0;  // dictionaries: the first keyCount references are keys
        std::uint64_t payload = 0;  // texts and data: their bytes
    };

    std::optional<std::string> readTrailer();
    std::optional<std::string> objectAt(std::uint64_t number, Object& object) const;
    std::optional<std::string> lengthAt(std::uint64_t& pos, unsigned info, std::uint64_t& length) const;
    std::optional<std::string> checkUtf16(std::uint64_t pos, std::uint64_t length) const;
    std::uint64_t referenceAt(std::uint64_t offset) const { return readBigEndian(bytes_ + offset, referenceSize_); }

    const unsigned char* bytes_;
    std::size_t size_;
    Limits limits_;
    unsigned offsetSize_ = 0;
    unsigned referenceSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t rootObject_ = 0;
    std::uint64_t tableOffset_ = 0;  // the objects lie in [8, tableOffset_)
};

std::optional<std::string> BinaryScan::readTrailer()
{
    if (size_ < kHeaderSize + 1 + 1 + kTrailerSize)
        return "truncated";
    if (std::memcmp(bytes_, "bplist00", kHeaderSize) != 0)
        return "malformed: not a version 00 binary property list";
    const unsigned char* trailer = bytes_ + size_ - kTrailerSize;
    offsetSize_ = trailer[6];
    referenceSize_ = trailer[7];
    objectCount_ = readBigEndian(trailer + 8, 8);
    rootObject_ = readBigEndian(trailer + 16, 8);
    tableOffset_ = readBigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8)
        return "malformed: bad offset or reference size in the trailer";
    const std::uint64_t tableSpace = size_ - kTrailerSize;
    if (objectCount_ == 0 || rootObject_ >= objectCount_)
        return "malformed: bad object count or root object in the trailer";
    if (tableOffset_ <= kHeaderSize || tableOffset_ > tableSpace)
        return "malformed: the offset table lies outside the file";
    if (objectCount_ > (tableSpace - tableOffset_) / offsetSize_)
        return "truncated: the offset table is cut short";
    return std::nullopt;
}

// The length of a data, text or container object: the low four bits of its
// marker, or (all four set) an integer object that follows.
std::optional<std::string> BinaryScan::lengthAt(std::uint64_t& pos, unsigned info, std::uint64_t& length) const
{
    if (info != 0xF) {
        length = info;
        return std::nullopt;
    }
    if (pos >= tableOffset_)
        return "truncated: an object's length is cut short";
    const unsigned marker = bytes_[pos];
    if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
        return "malformed: an object's length is not an integer";
    const std::uint64_t width = std::uint64_t{1} << (marker & 0xF);
    if (width > tableOffset_ - pos - 1)
        return "truncated: an object's length is cut short";
    length = readBigEndian(bytes_ + pos + 1, static_cast<std::size_t>(width));
    pos += 1 + width;
    return std::nullopt;
}

std::optional<std::string> BinaryScan::checkUtf16(std::uint64_t pos, std::uint64_t length) const
{
    bool expectLow = false;
    for (std::uint64_t i = 0; i < length; ++i) {
        const auto unit = static_cast<unsigned>(readBigEndian(bytes_ + pos + 2 * i, 2));
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (unit == 0)
            return "malformed: a NUL character in a text";
        if (expectLow != low)
            return "malformed: a text that is not UTF-16";
        expectLow = high;
    }
    if (expectLow)
        return "malformed: a text that is not UTF-16";
    return std::nullopt;
}

std::optional<std::string> BinaryScan::objectAt(std::uint64_t number, Object& object) const
{
    const std::uint64_t offset = readBigEndian(bytes_ + tableOffset_ + number * offsetSize_, offsetSize_);
    if (offset < kHeaderSize || offset >= tableOffset_)
        return "malformed: an object lies outside the file";
    const unsigned marker = bytes_[offset];
    const unsigned type = marker >> 4;
    const unsigned info = marker & 0xF;
    std::uint64_t pos = offset + 1;
    const auto fits = [&](std::uint64_t count, std::uint64_t unit) {
        return pos <= tableOffset_ && count <= (tableOffset_ - pos) / unit;
    };
    object = Object{};
    switch (type) {
    case 0x0:
        if (marker != 0x08 && marker != 0x09)
            return "malformed: an unsupported object type";
        return std::nullopt;
    case 0x1: {  // integers of 1, 2, 4, 8 or 16 bytes
        if (info > 4)
            return "malformed: a bad integer size";
        const std::uint64_t width = std::uint64_t{1} << info;
        if (!fits(width, 1))
            return "truncated: an integer is cut short";
        // Sixteen bytes hold the unsigned 64-bit values; anything wider is no
        // value of ours, and libplist would keep only the low half.
        if (width == 16 && readBigEndian(bytes_ + pos, 8) != 0)
            return "malformed: an integer out of range";
        return std::nullopt;
    }
    case 0x2:
        if (info != 2 && info != 3)
            return "malformed: a bad real size";
        if (!fits(std::uint64_t{1} << info, 1))
            return "truncated: a real is cut short";
        return std::nullopt;
    case 0x3: {
        if (info != 3)
            return "malformed: a bad date size";
        if (!fits(8, 1))
            return "truncated: a date is cut short";
        const std::uint64_t raw = readBigEndian(bytes_ + pos, 8);
        double seconds;
        std::memcpy(&seconds, &raw, sizeof seconds);
        if (!(std::floor(seconds) >= kEarliestDate && std::floor(seconds) <= kLatestDate))
            return "malformed: a date out of range";
        return std::nullopt;
    }
    case 0x4:
    case 0x5:
    case 0x6: {
        std::uint64_t length = 0;
        if (auto problem = lengthAt(pos, info, length))
            return problem;
        const std::uint64_t unit = type == 0x6 ? 2 : 1;
        if (!fits(length, unit))
            return "truncated: a text or data object is cut short";
        object.isText = type != 0x4;
        object.payload = length * unit;
        // libplist cuts a text at a NUL and drops a lone surrogate.
        if (type == 0x5 && std::memchr(bytes_ + pos, 0, static_cast<std::size_t>(length)))
            return "malformed: a NUL character in a text";
        if (type == 0x6)
            return checkUtf16(pos, length);
        return std::nullopt;
    }
    case 0x8:  // a keyed archiver's object number, 1 to 8 bytes
        if (info > 7)
            return "malformed: a bad identifier size";
        if (!fits(info + 1, 1))
            return "truncated: an identifier is cut short";
        object.isIdentifier = true;
        return std::nullopt;
    case 0xA:
    case 0xC:  // libplist reads a set as an array
    case 0xD: {
        std::uint64_t count = 0;
        if (auto problem = lengthAt(pos, info, count))
            return problem;
        const std::uint64_t perEntry = type == 0xD ? 2 : 1;
        if (!fits(count, perEntry * referenceSize_))
            return "truncated: a container is cut short";
        object.container = true;
        object.referencesAt = pos;
        object.references = count * perEntry;
        object.keyCount = type == 0xD ? count : 0;
        return std::nullopt;
    }
    default: return "malformed: an unsupported object type";
    }
}

std::optional<std::string> BinaryScan::run()
{
    if (auto problem = readTrailer())
        return problem;

    // Depth-first over object numbers, as libplist will copy them out: a
    // shared object counts each time it is used, an object on the current
    // path is a cycle. The stack is bounded by the depth limit.
    struct Frame {
        Object object;
        std::uint64_t number;
        std::uint64_t next = 0;
    };
    std::vector<Frame> path;
    std::vector<bool> onPath(static_cast<std::size_t>(objectCount_), false);
    std::size_t nodes = 0;
    std::size_t valueBytes = 0;

    const auto visit = [&](std::uint64_t number, bool mustBeKey) -> std::optional<std::string> {
        if (number >= objectCount_)
            return "malformed: a reference to an object that does not exist";
        if (onPath[static_cast<std::size_t>(number)])
            return "a reference cycle";
        if (++nodes > limits_.maxNodes)
            return "more than " + std::to_string(limits_.maxNodes) + " values";
        Object object;
        if (auto problem = objectAt(number, object))
            return problem;
        if (mustBeKey && !object.isText)
            return "malformed: a dictionary key that is not a text";
        if (object.isIdentifier) {
            // It becomes a dictionary with one key and one value.
            nodes += 2;
            if (nodes > limits_.maxNodes)
                return "more than " + std::to_string(limits_.maxNodes) + " values";
            if (path.size() + 1 > limits_.maxDepth)
                return "nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
        }
        if (object.payload > limits_.maxValueBytes - valueBytes)
            return "more than " + std::to_string(limits_.maxValueBytes) + " bytes of texts and data";
        valueBytes += static_cast<std::size_t>(object.payload);
        if (object.container) {
            if (path.size() + 1 > limits_.maxDepth)
                return "nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
            onPath[static_cast<std::size_t>(number)] = true;
            path.push_back({object, number});
        }
        return std::nullopt;
    };

    if (auto problem = visit(rootObject_, false))
        return problem;
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next == top.object.references) {
            onPath[static_cast<std::size_t>(top.number)] = false;
            path.pop_back();
            continue;
        }
        const std::uint64_t index = top.next++;
        const bool isKey = index < top.object.keyCount;
        const std::uint64_t child = referenceAt(top.object.referencesAt + index * referenceSize_);
        if (auto problem = visit(child, isKey))
            return problem;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkBinary(std::string_view bytes, const Limits& limits)
{
    return BinaryScan(bytes, limits).run();
}

}  // namespace PropertyListScan
