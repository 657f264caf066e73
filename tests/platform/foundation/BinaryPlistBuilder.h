/*
 * Puts together binary property lists in memory, for tests that read them. The static functions
 * encode single objects, `add` stores them under numbers, and `array` and `dictionary` refer to
 * those numbers; `bytes` then writes the header, the objects, the offset table and the trailer.
 * References are not checked, so they may point at missing objects or back at their own container.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The defaults describe the file as it is. A changed count or table place alters only what the
// trailer claims, while a changed offset size also alters the width of the table's entries.
struct BinaryPlistTrailer {
    unsigned offsetSize = 0;  // 0: as small as the offsets allow
    std::uint64_t objectCount = UINT64_MAX;  // UINT64_MAX: the real count
    std::uint64_t tableOffset = UINT64_MAX;  // UINT64_MAX: the real place
};

// Writes compact ("bplist00") property lists object by object, so that tests
// can make any file, also a wrong one: shared objects, cycles, bad markers.
class BinaryPlistBuilder {
public:
    explicit BinaryPlistBuilder(unsigned referenceSize = 1) : referenceSize_(referenceSize) {}

    // Adds an object's bytes; gives its number.
    std::size_t add(std::string object)
    {
        // Numbers count from 0 in the order of adding and stay valid, since objects are never
        // removed.
        objects_.push_back(std::move(object));
        return objects_.size() - 1;
    }

    // Replaces an object added before (a container made before its items).
    void set(std::size_t number, std::string object) { objects_.at(number) = std::move(object); }

    // With one-byte references, items 1 and 2 give A2 01 02. A number too large for the reference
    // size loses its high bytes.
    std::string array(const std::vector<std::size_t>& items) const
    {
        std::string out = marker(0xA, items.size());
        for (const std::size_t item : items)
            out += bigEndian(item, referenceSize_);
        return out;
    }

    // All keys come before all values, and the count is that of the keys; the two lists should
    // have the same length unless a broken file is wanted.
    std::string dictionary(const std::vector<std::size_t>& keys, const std::vector<std::size_t>& values) const
    {
        std::string out = marker(0xD, keys.size());
        for (const std::size_t key : keys)
            out += bigEndian(key, referenceSize_);
        for (const std::size_t value : values)
            out += bigEndian(value, referenceSize_);
        return out;
    }

    // The whole file; the trailer's fields may be changed through `trailer`.
    std::string bytes(std::size_t root = 0) const { return bytes(root, BinaryPlistTrailer{}); }
    std::string bytes(std::size_t root, BinaryPlistTrailer trailer) const
    {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const std::string& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        unsigned offsetSize = trailer.offsetSize;
        // Every offset is below the size so far, so that size decides: 300 bytes need 2-byte
        // offsets, 65536 or more get 4.
        if (offsetSize == 0)
            offsetSize = out.size() < 0x100 ? 1 : out.size() < 0x10000 ? 2 : 4;
        const std::uint64_t table = out.size();
        for (const std::uint64_t offset : offsets)
            out += bigEndian(offset, offsetSize);
        // The trailer is 32 bytes: six zeros, two sizes and three 8-byte numbers. Readers find it
        // from the end of the file, so nothing may follow it.
        out += std::string(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(referenceSize_);
        out += bigEndian(trailer.objectCount == UINT64_MAX ? objects_.size() : trailer.objectCount, 8);
        out += bigEndian(root, 8);
        out += bigEndian(trailer.tableOffset == UINT64_MAX ? table : trailer.tableOffset, 8);
        return out;
    }

    static std::string boolean(bool value) { return std::string(1, value ? '\x09' : '\x08'); }
    static std::string integer(std::int64_t value) { return "\x13" + bigEndian(static_cast<std::uint64_t>(value), 8); }
    // Sixteen bytes with the upper eight zero, so values above INT64_MAX are not read as negative.
    static std::string unsignedInteger(std::uint64_t value) { return "\x14" + bigEndian(0, 8) + bigEndian(value, 8); }
    static std::string real(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return "\x23" + bigEndian(bits, 8);
    }
    static std::string date(double secondsSince2001)
    {
        std::string out = real(secondsSince2001);
        // A date is stored like a real, as an 8-byte double; only the marker differs.
        out[0] = '\x33';
        return out;
    }
    static std::string ascii(const std::string& text) { return marker(0x5, text.size()) + text; }
    static std::string utf16(const std::u16string& text)
    {
        // Counts 16-bit units, not bytes or characters: a surrogate pair counts as two.
        std::string out = marker(0x6, text.size());
        for (const char16_t unit : text)
            out += bigEndian(unit, 2);
        return out;
    }
    static std::string data(const std::string& bytes) { return marker(0x4, bytes.size()) + bytes; }
    static std::string uid(std::uint8_t value) { return std::string("\x80", 1) + static_cast<char>(value); }

    static std::string marker(unsigned type, std::size_t count)
    {
        // The low four bits hold the count, but 15 there means that an integer object with the
        // count follows. So 14 ASCII characters start with 5E, and 15 with 5F 13 and eight bytes.
        if (count < 15)
            return std::string(1, static_cast<char>((type << 4) | count));
        return std::string(1, static_cast<char>((type << 4) | 0xF)) + "\x13" + bigEndian(count, 8);
    }

    // Keeps the lowest `size` bytes, highest first: 0x0102 in two bytes is 01 02. `size` must not
    // exceed 8, as a shift by 64 bits is undefined.
    static std::string bigEndian(std::uint64_t value, unsigned size)
    {
        std::string out(size, '\0');
        for (unsigned i = 0; i < size; ++i)
            out[size - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    }

private:
    // Used for the references and for the trailer alike, so the two agree.
    unsigned referenceSize_;
    std::vector<std::string> objects_;
};
