/*
 * Turns the scanned indexes of a calendar's files into one block of bytes and back, and works out
 * where that block is stored. A fixed header with version, byte order, body length and checksum
 * stands before the body, and decoding tests all of these before it reads a field of the body.
 * Writing and reading go through the same fields in the same order, so a change on one side needs
 * the same change on the other and a new kVersion. Given a keeper, decoding leaves UIDs and, where
 * alignment allows, event records in the bytes instead of copying them.
 */
#include <eventkit/private/CalendarIndexFile.h>

#include <cstddef>
#include <cstring>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

#include <foundation/DeviceRoot.h>

namespace eventkit_detail {

namespace {

// Eight bytes, which kHeaderBytes counts on.
constexpr std::string_view kMagic = "EKCALIDX";
// Written beside the version: an index written on a machine of the other byte order reads wrong.
constexpr std::uint32_t kByteOrder = 0x01020304;
// Magic, version, byte order, body length and checksum: 32 bytes. As this is a multiple of the
// record alignment, what is aligned within the body is aligned within the file too.
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 8 + 8;
// The least an entry, an event, a zone and a problem can take, so that a
// count cannot ask for more than the bytes hold.
constexpr std::size_t kLeastEntryBytes = 4 + 5 * 8 + 1 + 3 * 4;
constexpr std::size_t kLeastEventBytes = sizeof(EventComponent);
constexpr std::size_t kLeastZoneBytes = 4 + 2 * 4;
constexpr std::size_t kLeastProblemBytes = 4;

// Events are stored as the records a store reads in place: each field where
// EventComponent has it, the padding zero, the array aligned in the file.
static_assert(std::is_trivially_copyable_v<EventComponent> && std::is_standard_layout_v<EventComponent>);
// Five 32-bit fields fill bytes 0 to 19, the three flags follow, byte 23 is padding and the two
// times close the 40 bytes. If one of these no longer holds, encodeIndex and decodeIndex must
// follow the new layout and kVersion must change.
static_assert(sizeof(bool) == 1 && offsetof(EventComponent, hasRecurrenceId) == 20 &&
              offsetof(EventComponent, hasRecurrenceRule) == 21 && offsetof(EventComponent, hasRecurrenceDates) == 22 &&
              offsetof(EventComponent, earliestStart) == 24 && offsetof(EventComponent, latestEnd) == 32 &&
              sizeof(EventComponent) == 40 && alignof(EventComponent) == 8);
constexpr std::size_t kRecordAlignment = alignof(EventComponent);
static_assert(kHeaderBytes % kRecordAlignment == 0);
// These bits are stored in the file, so their values must stay. decodeIndex refuses a byte with
// other bits set; a new flag must join its test.
enum HeaderFlags : std::uint8_t {
    kHasName = 1,
    kHasColor = 2,
    kHasAppleColor = 4,
};

// The multiplier is odd, so for a given word two different hashes never become equal here. The
// shift brings high bits down to where the next multiplication can spread them again.
void mix(std::uint64_t& hash, std::uint64_t word)
{
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 29;
}

// Mixes in the bytes from `position` on, a word at a time, and ends the hash.
std::uint64_t finished(std::uint64_t hash, std::string_view bytes, std::size_t position)
{
    for (; position + 8 <= bytes.size(); position += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + position, 8);
        mix(hash, word);
    }
    // The last 0 to 7 bytes are filled up with zeros, so a text and the same text with a zero byte
    // after it can give the same tail. The callers tell them apart by mixing the length into the
    // starting value.
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + position, bytes.size() - position);
    mix(hash, tail);
    hash ^= hash >> 31;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    return hash ^ (hash >> 33);
}

// Goes into file names and checksums alike: with another seed, indexes already stored would not be
// found under their names.
constexpr std::uint64_t kSeed = 0x9E3779B97F4A7C15ULL;
// How far a pass goes before it lets go of the bytes behind it.
constexpr std::size_t kReleaseBytes = 1024 * 1024;

// Names an index file after its calendar; kept as it was, so that an index
// of an earlier version is found and replaced, not left behind.
std::uint64_t nameHashOf(std::string_view path)
{
    return finished(kSeed ^ path.size(), path, 0);
}

// A damaged index must be told from a good one; this is no defence
// against someone who writes the cache on purpose, who could as well
// write the calendars. Four independent lanes, so that the multiplications
// overlap: an index of many events is checked at memory speed.
std::uint64_t checksumOf(std::string_view bytes, const CalendarIndexFile::Release& release = {})
{
    // The length is part of the first lane, and the lanes start from different values, so that
    // equal words in different lanes do not give equal results.
    std::uint64_t lanes[4] = {kSeed ^ bytes.size(), 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
                              0x27D4EB2F165667C5ULL};
    std::size_t position = 0;
    for (; position + 32 <= bytes.size(); position += 32) {
        std::uint64_t words[4];
        std::memcpy(words, bytes.data() + position, 32);
        for (int lane = 0; lane < 4; ++lane)
            mix(lanes[lane], words[lane]);
        // Tells that the bytes before `position` have been read. The step is a multiple of 32, so
        // no mark is jumped over: a body of 3 MiB calls at 0, 1 MiB and 2 MiB.
        if (release && position % kReleaseBytes == 0)
            release(position);
    }
    // Folds the lanes into the first in a fixed order; the up to 31 bytes that did not fill a
    // block are then mixed in by finished().
    for (int lane = 1; lane < 4; ++lane)
        mix(lanes[0], lanes[lane]);
    return finished(lanes[0], bytes, position);
}

class Writer {
public:
    // Writes the value as it lies in memory, with the width of the argument's type. Callers cast
    // to a fixed width where the type could differ, because the Reader must ask for the same one.
    template <typename Number> void number(Number value)
    {
        char raw[sizeof(Number)];
        std::memcpy(raw, &value, sizeof(Number));
        bytes_.append(raw, sizeof(Number));
    }
    // A 32-bit length and then the bytes, with no terminator: "abc" takes 7 bytes.
    void text(std::string_view value)
    {
        number(static_cast<std::uint32_t>(value.size()));
        bytes_.append(value);
    }
    // Writes nothing for a missing value, so the reader must learn from elsewhere that it is
    // missing; encodeIndex puts that into the flags byte.
    void optionalText(const std::optional<std::string>& value)
    {
        if (value)
            text(*value);
    }
    // Counts from the start of this writer's bytes: 13 bytes get 3 zeros, and 16 get none thanks
    // to the outer remainder.
    void align() { bytes_.append((kRecordAlignment - bytes_.size() % kRecordAlignment) % kRecordAlignment, '\0'); }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Reads what Writer wrote and returns false as soon as the bytes run out. position_ never passes
// the end, so the subtraction that gives the bytes left cannot wrap. After a false the position
// may lie in the middle of an item, and reading should stop.
class Reader {
public:
    explicit Reader(std::string_view bytes, const CalendarIndexFile::Release* release = nullptr)
        : bytes_(bytes), release_(release)
    {
    }

    // Tells the bytes' owner that those read so far are no longer needed, now and then.
    void releaseBehind()
    {
        if (release_ && position_ - released_ >= kReleaseBytes) {
            released_ = position_;
            (*release_)(position_);
        }
    }

    template <typename Number> bool number(Number& value)
    {
        if (bytes_.size() - position_ < sizeof(Number))
            return false;
        // Copied and not read through a pointer, since most fields follow texts of any length and
        // lie unaligned.
        std::memcpy(&value, bytes_.data() + position_, sizeof(Number));
        position_ += sizeof(Number);
        return true;
    }
    // The view points into the reader's bytes and lives as long as they do; the overload below
    // makes a copy.
    bool text(std::string_view& value)
    {
        std::uint32_t length = 0;
        if (!number(length) || bytes_.size() - position_ < length)
            return false;
        value = bytes_.substr(position_, length);
        position_ += length;
        return true;
    }
    bool text(std::string& value)
    {
        std::string_view view;
        if (!text(view))
            return false;
        value.assign(view);
        return true;
    }
    // A count of items of at least `least` bytes each that the rest can hold.
    bool count(std::uint32_t& value, std::size_t least, bool read = true)
    {
        // Dividing what is left avoids a product that could overflow: with 100 bytes left and 40
        // per item, a count of 3 is refused. With `read` false, a count read earlier is tested,
        // for items that start only after some padding.
        return (!read || number(value)) && value <= (bytes_.size() - position_) / least;
    }
    bool atEnd() const { return position_ == bytes_.size(); }
    // Passes the zero bytes up to the next record boundary.
    bool align()
    {
        while (position_ % kRecordAlignment != 0) {
            std::uint8_t zero = 0;
            // Padding that is not zero is refused, as the writer puts nothing else there.
            if (!number(zero) || zero != 0)
                return false;
        }
        return true;
    }
    const char* here() const { return bytes_.data() + position_; }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
    // May be null, for a caller that wants no word of the progress. Otherwise the function must
    // outlive the reader, which keeps only its address.
    const CalendarIndexFile::Release* release_;
    std::size_t released_ = 0;
};

void encodeIndex(Writer& out, const CalendarFileIndex& index)
{
    const CalendarHeader& header = index.header;
    out.number(static_cast<std::uint8_t>((header.name ? kHasName : 0) | (header.color ? kHasColor : 0) |
                                         (header.appleColor ? kHasAppleColor : 0)));
    out.optionalText(header.name);
    out.optionalText(header.color);
    out.optionalText(header.appleColor);
    // The UIDs go in as one text; each event finds its own by offset and length.
    out.text(index.uids.bytes());
    out.number(static_cast<std::uint32_t>(index.events.size()));
    // The records must start on a boundary of 8 so that decodeIndex can use them where they lie.
    // The count stands before the padding, which is why it is tested only after align().
    out.align();
    for (const EventComponent& event : index.events) {
        // Written field by field in the order of the offsets asserted above, so that the padding
        // byte is a true zero and not whatever memory held. The widths add up to the 40 bytes of a
        // record.
        out.number(event.begin);
        out.number(event.end);
        out.number(event.lineNumber);
        out.number(event.uidOffset);
        out.number(event.uidLength);
        for (bool flag : {event.hasRecurrenceId, event.hasRecurrenceRule, event.hasRecurrenceDates})
            out.number(static_cast<std::uint8_t>(flag));
        out.number(std::uint8_t{0});
        out.number(event.earliestStart);
        out.number(event.latestEnd);
    }
    out.number(static_cast<std::uint32_t>(index.timeZones.size()));
    for (const TimeZoneComponent& zone : index.timeZones) {
        out.text(zone.tzid);
        out.number(zone.begin);
        out.number(zone.end);
    }
    out.number(static_cast<std::uint32_t>(index.problems.size()));
    for (const std::string& problem : index.problems)
        out.text(problem);
}

// False when the bytes do not make an index of a file of `size` bytes.
// With a `keeper`, the UIDs are left in the bytes, which it keeps alive.
bool decodeIndex(Reader& in, std::int64_t size, const std::shared_ptr<const void>& keeper, CalendarFileIndex& index)
{
    // An empty range is refused too, since a component has at least its BEGIN line.
    const auto within = [&](std::uint32_t begin, std::uint32_t end) {
        return begin < end && static_cast<std::int64_t>(end) <= size;
    };
    std::uint8_t headerFlags = 0;
    // From here on a false may leave `index` partly filled; the caller has to throw it away.
    if (!in.number(headerFlags) || headerFlags > (kHasName | kHasColor | kHasAppleColor))
        return false;
    for (const auto& [flag, field] :
         {std::pair{kHasName, &index.header.name}, std::pair{kHasColor, &index.header.color},
          std::pair{kHasAppleColor, &index.header.appleColor}}) {
        if (headerFlags & flag) {
            field->emplace();
            if (!in.text(**field))
                return false;
        }
    }
    std::uint32_t count = 0;
    std::string_view uids;
    if (!in.text(uids) || !in.number(count) || !in.align() || !in.count(count, kLeastEventBytes, false))
        return false;
    // The pool holds a share of the keeper, so the bytes live on after the reader is gone.
    if (keeper)
        index.uids.keep(uids, keeper);
    else
        index.uids.append(uids);
    // Taken before the loop, which moves the reader past the records.
    const char* records = in.here();
    // In place only where the records lie as the type needs (a mapping does).
    const bool inPlace = keeper && reinterpret_cast<std::uintptr_t>(records) % kRecordAlignment == 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        in.releaseBehind();
        // Each record is read and tested even when it stays in place, because later readers go
        // straight to the bytes and rely on what is tested here.
        EventComponent event;
        std::uint8_t flags[4] = {};
        if (!in.number(event.begin) || !in.number(event.end) || !in.number(event.lineNumber) ||
            !in.number(event.uidOffset) || !in.number(event.uidLength) || !in.number(flags[0]) ||
            !in.number(flags[1]) || !in.number(flags[2]) || !in.number(flags[3]) || !in.number(event.earliestStart) ||
            !in.number(event.latestEnd))
            return false;
        // A flag byte other than 0 or 1 would be no valid bool when read in place. The length of
        // the UID is held against what remains after the offset and not added to it: in 32 bits,
        // offset 4294967290 plus length 10 would wrap to 4 and pass.
        if (!within(event.begin, event.end) || event.lineNumber == 0 || flags[0] > 1 || flags[1] > 1 || flags[2] > 1 ||
            flags[3] != 0 || event.uidOffset > uids.size() || event.uidLength > uids.size() - event.uidOffset)
            return false;
        event.hasRecurrenceId = flags[0] != 0;
        event.hasRecurrenceRule = flags[1] != 0;
        event.hasRecurrenceDates = flags[2] != 0;
        if (!inPlace)
            index.events.push_back(event);
    }
    // Comes after the loop, when all records have passed.
    if (inPlace)
        index.events.keep({reinterpret_cast<const EventComponent*>(records), count}, keeper);
    if (!in.count(count, kLeastZoneBytes))
        return false;
    // The count has been held against the bytes left, so a damaged one cannot ask for a huge
    // allocation. The same goes for the problems below.
    index.timeZones.resize(count);
    for (TimeZoneComponent& zone : index.timeZones)
        if (!in.text(zone.tzid) || !in.number(zone.begin) || !in.number(zone.end) || !within(zone.begin, zone.end))
            return false;
    if (!in.count(count, kLeastProblemBytes))
        return false;
    index.problems.resize(count);
    for (std::string& problem : index.problems)
        if (!in.text(problem))
            return false;
    return true;
}

// Groups are numbered in order of first appearance, so a sound list never
// names one beyond the next new number.
bool decodeGroups(Reader& in, std::uint32_t count, std::vector<std::uint32_t>& groups)
{
    groups.resize(count);
    std::uint32_t next = 0;
    for (std::uint32_t& group : groups) {
        // 0, 0, 1, 2, 1 passes; 0, 2 does not, as 1 has not appeared yet, and neither does a list
        // that starts with 1.
        if (!in.number(group) || group > next)
            return false;
        if (group == next)
            ++next;
    }
    return true;
}

}  // namespace

std::string CalendarIndexFile::encode(const std::filesystem::path& calendarPath, const std::vector<EntryView>& entries,
                                      const std::vector<std::uint32_t>& groups)
{
    // The body is built first, because its length and checksum stand before it in the file.
    Writer body;
    body.text(calendarPath.string());
    body.number(static_cast<std::uint32_t>(entries.size()));
    for (const EntryView& entry : entries) {
        body.text(entry.name);
        // The signature and index pointers of each entry must be set. The kind is not written;
        // decode() gives each entry the kind File.
        const FileSignature& signature = *entry.signature;
        body.number(signature.device);
        body.number(signature.inode);
        body.number(signature.size);
        body.number(signature.modified);
        body.number(signature.changed);
        encodeIndex(body, *entry.index);
    }
    // Either empty or one number for each event, counted through all entries in turn; decode()
    // refuses any other count.
    body.number(static_cast<std::uint32_t>(groups.size()));
    for (std::uint32_t group : groups)
        body.number(group);
    Writer file;
    file.bytes().append(kMagic);
    file.number(kVersion);
    file.number(kByteOrder);
    file.number(static_cast<std::uint64_t>(body.bytes().size()));
    file.number(checksumOf(body.bytes()));
    file.bytes().append(body.bytes());
    return std::move(file.bytes());
}

std::optional<CalendarIndexFile::Contents> CalendarIndexFile::decode(std::string_view bytes,
                                                                     const std::filesystem::path& calendarPath,
                                                                     std::string& problem, const Release& release,
                                                                     const std::shared_ptr<const void>& keeper)
{
    std::uint32_t version = 0, byteOrder = 0;
    std::uint64_t size = 0, checksum = 0;
    // With the length tested here, the four header fields below cannot run out, so their results
    // are not looked at.
    if (bytes.size() < kHeaderBytes || bytes.substr(0, kMagic.size()) != kMagic) {
        problem = "it is no calendar index";
        return std::nullopt;
    }
    Reader fields(bytes.substr(kMagic.size(), kHeaderBytes - kMagic.size()));
    fields.number(version);
    fields.number(byteOrder);
    fields.number(size);
    fields.number(checksum);
    // Tested before length and checksum, which mean what is expected only in this version and byte
    // order.
    if (version != kVersion || byteOrder != kByteOrder) {
        problem = fmt::format("it is of another version ({})", version);
        return std::nullopt;
    }
    const std::string_view body = bytes.substr(kHeaderBytes);
    Release releaseInBody;
    // Reader and checksum count from the start of the body, the caller from the start of the file:
    // 1 MiB into the body is 1 MiB and 32 bytes into the file.
    if (release)
        releaseInBody = [&](std::size_t offset) { release(kHeaderBytes + offset); };
    // The checksum reads the whole body and the decoding then reads it again, so `release` may let
    // go of the bytes but must leave them readable. When the length is wrong, no checksum is
    // computed.
    if (size != body.size() || checksumOf(body, releaseInBody) != checksum) {
        problem = size != body.size() ? "it is cut or too long" : "it is damaged";
        return std::nullopt;
    }
    // Holds the address of releaseInBody, which therefore has to stay in scope as long as the
    // reader.
    Reader in(body, release ? &releaseInBody : nullptr);
    std::string calendar;
    std::uint32_t count = 0;
    if (!in.text(calendar) || !in.count(count, kLeastEntryBytes)) {
        problem = "it is damaged";
        return std::nullopt;
    }
    // The file is named after a hash of the path, and two paths can share one; the stored path
    // settles it.
    if (calendar != calendarPath.string()) {
        problem = "it is the index of another calendar";
        return std::nullopt;
    }
    Contents contents;
    std::vector<Entry>& entries = contents.entries;
    entries.resize(count);
    std::size_t events = 0;
    for (Entry& entry : entries) {
        FileSignature& signature = entry.signature;
        signature.kind = FileSignature::Kind::File;
        // A negative size is refused before decodeIndex uses it as the limit for the offsets of
        // events and zones.
        if (!in.text(entry.name) || !in.number(signature.device) || !in.number(signature.inode) ||
            !in.number(signature.size) || !in.number(signature.modified) || !in.number(signature.changed) ||
            signature.size < 0 || !decodeIndex(in, signature.size, keeper, entry.index)) {
            problem = "it is damaged";
            return std::nullopt;
        }
        events += entry.index.events.size();
    }
    // Bytes left over after the groups count as damage, even though the checksum matched.
    if (!in.count(count, 4) || (count != 0 && count != events) || !decodeGroups(in, count, contents.groups) ||
        !in.atEnd()) {
        problem = "it is damaged";
        return std::nullopt;
    }
    return contents;
}

// Makes the folder if need be and gives the path of the index in it, whether or not such a file
// exists yet. On failure `problem` says why.
std::optional<std::filesystem::path> CalendarIndexFile::locationFor(const std::filesystem::path& calendarPath,
                                                                    std::string& problem)
{
    const std::optional<std::filesystem::path> folder = DeviceRoot::resolve(kFolderDevicePath);
    if (!folder) {
        problem = "the index folder lies outside the device";
        return std::nullopt;
    }
    std::error_code error;
    // An existing folder is no error here.
    std::filesystem::create_directories(*folder, error);
    if (error) {
        problem = fmt::format("the index folder {} cannot be made ({})", kFolderDevicePath, error.message());
        return std::nullopt;
    }
    // The path is taken as it is spelled, so two spellings of one folder lead to two index files.
    // decode() compares the same spelling.
    const std::string path = calendarPath.string();
    // Sixteen hex digits with leading zeros, so names have one length: a hash of 0xab gives
    // 00000000000000ab.index.
    return *folder / fmt::format("{:016x}.index", nameHashOf(path));
}

}  // namespace eventkit_detail
