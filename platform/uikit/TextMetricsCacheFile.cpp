/*
 * Defines the cache file's binary format and the identities that tell whether a font file has
 * changed. encode writes a header with magic, version, body length and checksum, then the body:
 * the context, the files, the fonts and the sizes. decode checks the header first and then reads
 * the body in the same order through a Reader that cannot run past the end. Any mismatch gives no
 * contents and a short reason, which the caller can put in its log.
 */
#include <uikit/private/TextMetricsCacheFile.h>

#include <sys/stat.h>

#include <bit>
#include <cstring>

namespace {

constexpr char kMagic[8] = {'D', 'V', 'T', 'X', 'T', 'M', 'C', '\n'};
// Magic, version, body length, body checksum.
constexpr std::size_t kHeaderBytes = sizeof kMagic + 4 + 8 + 8;

// Each byte is mixed in before the multiplication, so the order of the bytes counts as well as
// their values. It is there to notice accidental damage.
std::uint64_t checksumOf(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Appends values in a fixed little-endian layout, whatever the machine's byte order: the u32
// 0x01020304 becomes the bytes 04 03 02 01.
class Writer {
public:
    void u8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            u8(static_cast<std::uint8_t>(value >> shift));
    }
    void u64(std::uint64_t value)
    {
        for (int shift = 0; shift < 64; shift += 8)
            u8(static_cast<std::uint8_t>(value >> shift));
    }
    // Stores the bit pattern, so a number comes back exactly as it was, with no rounding through
    // text.
    void number(CGFloat value) { u32(std::bit_cast<std::uint32_t>(value)); }
    // The length goes first and there is no terminator, because the text may itself contain zero
    // bytes, as the keys of the sizes do.
    void text(std::string_view value)
    {
        u32(static_cast<std::uint32_t>(value.size()));
        bytes_.append(value);
    }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Every read checks what is left; after the first short read all reads give
// zero and `failed` stays set.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool failed() const { return failed_; }
    bool atEnd() const { return position_ == bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - position_; }

    std::uint8_t u8()
    {
        if (!take(1))
            return 0;
        // take() has already moved past the byte, hence the - 1.
        return static_cast<std::uint8_t>(bytes_[position_ - 1]);
    }
    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= static_cast<std::uint32_t>(u8()) << shift;
        return value;
    }
    std::uint64_t u64()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 8)
            value |= static_cast<std::uint64_t>(u8()) << shift;
        return value;
    }
    CGFloat number() { return std::bit_cast<CGFloat>(u32()); }
    std::string text()
    {
        const std::uint32_t length = u32();
        // The length is checked before any string is made, so a damaged length cannot cause a huge
        // allocation.
        if (!take(length))
            return {};
        return std::string(bytes_.substr(position_ - length, length));
    }
    // A count of items of at least `itemBytes` each: one the rest cannot hold fails.
    std::uint32_t count(std::size_t itemBytes)
    {
        const std::uint32_t value = u32();
        // Multiplied in 64 bits, so a large count cannot wrap round to a small one. With 10 bytes
        // left, a count of 3 items of 12 bytes needs 36 and fails; the caller gets 0 and its loop
        // does not run.
        if (static_cast<std::uint64_t>(value) * itemBytes > remaining())
            failed_ = true;
        return failed_ ? 0 : value;
    }

private:
    bool take(std::size_t length)
    {
        // Compares with what is left instead of adding to position_, a sum that could overflow. A
        // failed read does not move the position.
        if (failed_ || length > remaining()) {
            failed_ = true;
            return false;
        }
        position_ += length;
        return true;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

std::int64_t nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

// The order and width of the fields must match decode exactly. A change to either needs a new
// kVersion; otherwise files in the old layout would pass the header checks and be misread.
std::string TextMetricsCacheFile::encode(const Contents& contents)
{
    // The body is built first because the header carries its length and checksum.
    Writer body;
    body.text(contents.context);
    body.u32(static_cast<std::uint32_t>(contents.files.size()));
    for (const FileIdentity& file : contents.files) {
        body.text(file.path);
        body.u8(file.exists ? 1 : 0);
        body.u64(file.device);
        body.u64(file.inode);
        body.u64(file.size);
        body.u64(static_cast<std::uint64_t>(file.modified));
        body.u64(static_cast<std::uint64_t>(file.changed));
    }
    body.u32(static_cast<std::uint32_t>(contents.fonts.size()));
    for (const auto& [key, font] : contents.fonts) {
        body.text(key);
        body.u8(font.found ? 1 : 0);
        body.text(font.family);
        body.text(font.style);
        body.text(font.description);
        body.number(font.ascender);
        body.number(font.descender);
    }
    body.u32(static_cast<std::uint32_t>(contents.sizes.size()));
    for (const auto& [key, size] : contents.sizes) {
        body.text(key);
        body.number(size.width);
        body.number(size.height);
    }

    Writer file;
    file.bytes().append(kMagic, sizeof kMagic);
    file.u32(kVersion);
    file.u64(body.bytes().size());
    file.u64(checksumOf(body.bytes()));
    file.bytes() += body.bytes();
    return std::move(file.bytes());
}

std::optional<TextMetricsCacheFile::Contents> TextMetricsCacheFile::decode(std::string_view bytes, std::string& problem)
{
    if (bytes.size() > kMaximumBytes) {
        problem = "it is too large";
        return std::nullopt;
    }
    // The size is tested first, so that memcmp and the header reads stay inside the bytes.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        problem = "it is no text metrics cache";
        return std::nullopt;
    }
    Reader header(bytes.substr(sizeof kMagic, kHeaderBytes - sizeof kMagic));
    const std::uint32_t version = header.u32();
    const std::uint64_t length = header.u64();
    const std::uint64_t checksum = header.u64();
    if (version != kVersion) {
        problem = "it is of another version";
        return std::nullopt;
    }
    const std::string_view bodyBytes = bytes.substr(kHeaderBytes);
    // The length shows a file that was cut short or has extra bytes at its end; the checksum shows
    // changed content.
    if (length != bodyBytes.size() || checksum != checksumOf(bodyBytes)) {
        problem = "it is cut or damaged";
        return std::nullopt;
    }

    Reader body(bodyBytes);
    Contents contents;
    contents.context = body.text();
    // The smallest file entry: an empty path, the flag and five numbers.
    for (std::uint32_t i = body.count(4 + 1 + 5 * 8); i > 0 && !body.failed(); --i) {
        FileIdentity file;
        file.path = body.text();
        file.exists = body.u8() != 0;
        file.device = body.u64();
        file.inode = body.u64();
        file.size = body.u64();
        file.modified = static_cast<std::int64_t>(body.u64());
        file.changed = static_cast<std::int64_t>(body.u64());
        contents.files.push_back(std::move(file));
    }
    // The smallest font entry is 25 bytes: the key's length, the flag, three more text lengths and
    // two numbers.
    for (std::uint32_t i = body.count(4 + 1 + 3 * 4 + 2 * 4); i > 0 && !body.failed(); --i) {
        std::string key = body.text();
        Font font;
        font.found = body.u8() != 0;
        font.family = body.text();
        font.style = body.text();
        font.description = body.text();
        font.ascender = body.number();
        font.descender = body.number();
        contents.fonts.insert_or_assign(std::move(key), std::move(font));
    }
    // The smallest size entry is 12 bytes: an empty key's length and two numbers.
    for (std::uint32_t i = body.count(4 + 2 * 4); i > 0 && !body.failed(); --i) {
        std::string key = body.text();
        CGSize size;
        size.width = body.number();
        size.height = body.number();
        contents.sizes.insert_or_assign(std::move(key), size);
    }
    // A short read may have left a half-filled entry in the maps, so the whole result is dropped.
    // Bytes left over mean that the counts do not fit the body.
    if (body.failed() || !body.atEnd()) {
        problem = "it is damaged";
        return std::nullopt;
    }
    return contents;
}

// Follows symbolic links, so the identity is that of the target. A path that cannot be examined
// gives an identity with `exists` unset, which differs once the file appears.
TextMetricsCacheFile::FileIdentity TextMetricsCacheFile::identityOf(const std::string& path)
{
    FileIdentity identity;
    identity.path = path;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return identity;
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modified = nanoseconds(status.st_mtim);
    // The status change time moves even when a tool sets the modification time back after
    // replacing the content.
    identity.changed = nanoseconds(status.st_ctim);
    return identity;
}

// Looks at the files on disk again, one stat each, and stops at the first difference. An empty
// list counts as unchanged.
std::optional<std::string> TextMetricsCacheFile::firstChangedFile(const std::vector<FileIdentity>& files)
{
    for (const FileIdentity& file : files) {
        if (identityOf(file.path) != file)
            return file.path;
    }
    return std::nullopt;
}
