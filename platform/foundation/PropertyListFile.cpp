/*
 * Turns property lists, XML or binary, into PlistValue trees and back, with libplist as the codec
 * in the middle. Bytes being read pass a size check and a scan before libplist parses them, and
 * its tree is then copied into values that own their contents, so that no libplist memory outlives
 * a call. Writing runs the other way: the value is checked against the same limits, built into a
 * libplist tree, turned into XML in memory, and only then put in the file. Readers of files share
 * one locked record of the refusals already logged, which a successful read clears for its path.
 */
#include <foundation/PropertyListFile.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <plist/plist.h>

#include <foundation/AtomicFileWriter.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>

#include "private/FileReading.h"
#include "private/FileWriting.h"
#include "private/PropertyListScan.h"
#include "private/Utf8.h"

namespace fs = std::filesystem;

namespace PropertyListFile {

namespace {

// Filled by position, so the order has to follow the members of Limits. WriteCheck applies the
// same three constants, which keeps what is written readable again.
constexpr PropertyListScan::Limits kLimits{kMaxDepth, kMaxNodes, kMaxValueBytes};

// plist_free releases a node with everything below it, so only a root belongs in a PlistNode. The
// children met while walking a tree are borrowed from it and must not be wrapped.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistDeleter>;

// For the strings, data and iterators libplist hands out, which come from malloc and are the
// caller's to free.
struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
using MallocText = std::unique_ptr<char, FreeDeleter>;

void logRefusal(std::string_view sourceName, std::string_view reason)
{
    NSLog("PropertyListFile: %@ not read: %@", sourceName, reason);
}

// A file that cannot be read is read again and again (every pane and view
// reads the preferences): what stops it is said once, until the file's
// contents or the reason change, or the file reads.
class RefusalsSaid {
public:
    // Whether `refusal` differs from the last one said of `devicePath`.
    static bool isNew(std::string_view devicePath, const std::string& refusal)
    {
        // Look-up and update happen under one lock, so two threads that meet the same refusal at
        // once cannot both be told it is new.
        const std::lock_guard<std::mutex> guard(mutex_);
        // One entry is kept for each path. An existing entry is left untouched by try_emplace,
        // which is what allows the comparison with the older text below.
        auto [said, added] = last_.try_emplace(std::string(devicePath), refusal);
        if (added)
            return true;
        if (said->second == refusal)
            return false;
        said->second = refusal;
        return true;
    }
    static void forget(std::string_view devicePath)
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // The std::less<> of the map lets find take the string_view without building a string, so
        // the usual case, a good file with nothing recorded, allocates nothing.
        if (auto said = last_.find(devicePath); said != last_.end())
            last_.erase(said);
    }

private:
    static inline std::mutex mutex_;
    static inline std::map<std::string, std::string, std::less<>> last_;
};

// `version` tells the file's contents apart: another text is said anew.
void logFileRefusal(std::string_view devicePath, std::string_view reason, std::size_t version = 0)
{
    // The number leads the recorded text, as in "0 outside the device root", but is not logged.
    // The same reason with another number therefore counts as new.
    if (RefusalsSaid::isNew(devicePath, std::to_string(version) + ' ' + std::string(reason)))
        logRefusal(DeviceRoot::pathForMessages(devicePath), reason);
}

void logWriteFailure(std::string_view devicePath, std::string_view reason)
{
    NSLog("PropertyListFile: %@ not written: %@", DeviceRoot::pathForMessages(devicePath), reason);
}

// --- From libplist's tree ------------------------------------------------

// libplist 2.2 keeps every integer in 64 bits and marks the unsigned ones
// above 2^63 - 1 only inside the node; its XML form tells them from the
// negative ones.
PlistValue integerValueOf(plist_t node)
{
    // The bits alone are ambiguous from 2^63 up: 0xFFFFFFFFFFFFFFFF is both -1 and
    // 18446744073709551615. Smaller values return at once, and only the rest pay for the
    // conversion to XML, where the first shows as "<integer>-1" and the second has no minus sign.
    std::uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    if (bits <= static_cast<std::uint64_t>(INT64_MAX))
        return PlistValue(static_cast<std::int64_t>(bits));
    PlistNode copy(plist_copy(node));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(copy.get(), &xml, &length);
    const MallocText text(xml);
    const bool negative = xml && std::string_view(xml, length).find("<integer>-") != std::string_view::npos;
    if (negative)
        return PlistValue(static_cast<std::int64_t>(bits));
    // No 64-bit signed integer holds it; a real keeps its size.
    return PlistValue(static_cast<double>(bits));
}

// Takes ownership of `raw` before anything else, so it is freed on each way out, also when the
// text is refused. A null pointer reads as the empty text. Used for dictionary keys as well as for
// values.
std::optional<std::string> textOf(char* raw, std::string& problem)
{
    const MallocText owner(raw);
    std::string text = raw ? raw : "";
    if (!foundation_detail::isValidUtf8(text)) {
        problem = "malformed: a text that is not UTF-8";
        return std::nullopt;
    }
    return text;
}

// Depth is bounded by the scan before libplist parsed; the check here only
// guards against a disagreement between the two.
std::optional<PlistValue> valueOf(plist_t node, std::size_t depth, std::string& problem)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PlistValue(value != 0);
    }
    case PLIST_UINT: return integerValueOf(node);
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PlistValue(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* raw = nullptr;
        if (plist_get_node_type(node) == PLIST_KEY)
            plist_get_key_val(node, &raw);
        else
            plist_get_string_val(node, &raw);
        auto text = textOf(raw, problem);
        if (!text)
            return std::nullopt;
        return PlistValue(std::move(*text));
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Both parts count from the reference date: 10 seconds and 500000 microseconds give 10.5.
        return PlistValue(NSDate::dateWithTimeIntervalSinceReferenceDate(seconds + microseconds / 1e6));
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        const MallocText owner(raw);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw);
        // A null pointer gives empty data, whatever the length says.
        return PlistValue(raw ? NSData(bytes, bytes + length) : NSData());
    }
    case PLIST_UID: {
        // As the XML form writes an archiver's object number.
        if (depth >= kMaxDepth) {
            problem = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return std::nullopt;
        }
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return PlistValue(NSDictionary{{"CF$UID", PlistValue(static_cast<std::int64_t>(value))}});
    }
    case PLIST_ARRAY: {
        if (depth >= kMaxDepth) {
            problem = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return std::nullopt;
        }
        NSArray array;
        array.reserve(plist_array_get_size(node));
        // Walked with an iterator: libplist 2.2 finds the n-th item of a
        // parsed array by counting from the first.
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        // Freed on the early returns inside the loop too. The iterator is a plain malloc block, so
        // free is enough and the nodes are not touched.
        const std::unique_ptr<void, FreeDeleter> iteratorOwner(iterator);
        for (;;) {
            plist_t child = nullptr;
            plist_array_next_item(node, iterator, &child);
            // The end of the array shows only as a null child; no count is compared.
            if (!child)
                break;
            auto item = valueOf(child, depth + 1, problem);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
        if (depth >= kMaxDepth) {
            problem = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return std::nullopt;
        }
        NSDictionary dictionary;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        const std::unique_ptr<void, FreeDeleter> iteratorOwner(iterator);
        for (;;) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &rawKey, &item);
            // A null item marks the end. The key is normally null then as well, and free accepts
            // that.
            if (!item) {
                std::free(rawKey);
                break;
            }
            // The key is a fresh copy from libplist, and textOf frees it even when it refuses it.
            auto key = textOf(rawKey, problem);
            if (!key)
                return std::nullopt;
            auto value = valueOf(item, depth + 1, problem);
            if (!value)
                return std::nullopt;
            // If a key comes twice, the later value replaces the earlier one.
            dictionary.insert_or_assign(std::move(*key), std::move(*value));
        }
        return PlistValue(std::move(dictionary));
    }
    default: problem = "malformed: a value of no known kind"; return std::nullopt;
    }
}

// --- To libplist's tree ----------------------------------------------------

// Refuses what the written file could not give back: none in a container, a
// text libplist would cut at a NUL or that is not UTF-8, a date outside
// libplist's 32-bit seconds, and what reading would refuse.
class WriteCheck {
public:
    std::optional<std::string> check(const PlistValue& value)
    {
        // The walk looks at the node total only on entering a container and never at the byte
        // total, so both are compared again here. An array of 200000 numbers passes the walk and
        // is refused here with 200001 nodes.
        if (auto problem = visit(value, 0))
            return problem;
        if (nodes_ > kMaxNodes)
            return "more than " + std::to_string(kMaxNodes) + " values";
        if (valueBytes_ > kMaxValueBytes)
            return "more than " + std::to_string(kMaxValueBytes) + " bytes of texts and data";
        return std::nullopt;
    }

private:
    std::optional<std::string> text(const std::string& text)
    {
        // Keys come through here too, so their bytes count towards the same total as those of the
        // values.
        valueBytes_ += text.size();
        if (text.find('\0') != std::string::npos)
            return "a text holds a NUL character";
        if (!foundation_detail::isValidUtf8(text))
            return "a text that is not UTF-8";
        return std::nullopt;
    }

    std::optional<std::string> visit(const PlistValue& value, std::size_t depth)
    {
        ++nodes_;
        switch (value.kind()) {
        case PlistValue::Kind::None: return "a value of no kind";
        case PlistValue::Kind::Text: return text(*value.text());
        case PlistValue::Kind::Date: {
            // Rounded down as nodeOf does, so the number tested is the one that will be stored:
            // -0.5 is tested as -1.
            const double seconds = std::floor(value.date()->timeIntervalSinceReferenceDate());
            // Written as a negated range so that NaN, which fails both comparisons, is refused as
            // well.
            if (!(seconds >= INT32_MIN && seconds <= INT32_MAX))
                return "a date out of range";
            return std::nullopt;
        }
        case PlistValue::Kind::Data: valueBytes_ += value.data()->size(); return std::nullopt;
        case PlistValue::Kind::Array:
        case PlistValue::Kind::Dictionary: {
            // The same bound as in valueOf: a container at depth 63 passes, one at depth 64 does
            // not.
            if (depth + 1 > kMaxDepth)
                return "nested deeper than " + std::to_string(kMaxDepth) + " levels";
            // Stops a huge tree at the next container instead of after the whole walk.
            if (nodes_ > kMaxNodes)
                return "more than " + std::to_string(kMaxNodes) + " values";
            if (const NSArray* array = value.array()) {
                for (const PlistValue& item : *array) {
                    if (auto problem = visit(item, depth + 1))
                        return problem;
                }
                return std::nullopt;
            }
            for (const auto& [key, item] : *value.dictionary()) {
                // A key counts as a node of its own. A dictionary of n plain values makes 1 + 2n
                // nodes, so 99999 entries fit in 200000 and 100000 do not.
                ++nodes_;
                if (auto problem = text(key))
                    return problem;
                if (auto problem = visit(item, depth + 1))
                    return problem;
            }
            return std::nullopt;
        }
        // Booleans, integers and reals have no contents to check; they only add to the node count.
        default: return std::nullopt;
        }
    }

    std::size_t nodes_ = 0;
    std::size_t valueBytes_ = 0;
};

// Expects a value WriteCheck has passed: a value of no kind would give a null node, a NUL would
// cut a text short, and a date out of range would not fit the 32-bit cast. A child belongs to its
// parent once it is added, so the caller frees only the returned root.
plist_t nodeOf(const PlistValue& value)
{
    switch (value.kind()) {
    case PlistValue::Kind::Boolean: return plist_new_bool(value.boolValue() ? 1 : 0);
    // A negative number goes in as its 64-bit pattern: -1 becomes 0xFFFFFFFFFFFFFFFF.
    case PlistValue::Kind::Integer: return plist_new_uint(static_cast<std::uint64_t>(value.integerValue()));
    case PlistValue::Kind::Real: return plist_new_real(value.doubleValue());
    case PlistValue::Kind::Text: return plist_new_string(value.text()->c_str());
    case PlistValue::Kind::Date:
        // The XML form holds whole seconds. Given a fraction, libplist 2.2
        // would cut dates before 2001 towards zero, that is up.
        return plist_new_date(static_cast<std::int32_t>(std::floor(value.date()->timeIntervalSinceReferenceDate())), 0);
    case PlistValue::Kind::Data: {
        const NSData& data = *value.data();
        return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
    }
    case PlistValue::Kind::Array: {
        plist_t array = plist_new_array();
        for (const PlistValue& item : *value.array())
            plist_array_append_item(array, nodeOf(item));
        return array;
    }
    case PlistValue::Kind::Dictionary: {
        plist_t dictionary = plist_new_dict();
        for (const auto& [key, item] : *value.dictionary())
            plist_dict_set_item(dictionary, key.c_str(), nodeOf(item));
        return dictionary;
    }
    default: return nullptr;
    }
}

std::optional<std::string> xmlOf(const PlistValue& value, std::string& problem)
{
    // Has to come before nodeOf, which relies on what is checked here and reports no problems
    // itself.
    if (auto refused = WriteCheck().check(value)) {
        problem = *refused;
        return std::nullopt;
    }
    PlistNode root(nodeOf(value));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    const MallocText owner(xml);
    if (!xml) {
        problem = "libplist wrote nothing";
        return std::nullopt;
    }
    // The check of the value cannot foresee this size, since tags add to it and data is written as
    // base64, four characters for three bytes. Data of 3.5 MB is within kMaxValueBytes but needs
    // over 4.6 MB as XML.
    if (length > kMaxFileBytes) {
        // Reading would refuse the file.
        problem = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    return std::string(xml, length);
}

// --- Files -------------------------------------------------------------------

std::optional<std::string> writeAtomically(const fs::path& target, std::string_view bytes)
{
    AtomicFileWriter::Result result = AtomicFileWriter::write(target, bytes);
    if (!result)
        return std::move(result.reason);
    return std::nullopt;
}

std::optional<std::string> writeInPlace(const fs::path& target, std::string_view bytes)
{
    // O_TRUNC empties the file as it is opened, so a write that fails later does not leave the old
    // contents behind. The mode applies only to a file created here and is narrowed by the umask.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::string("cannot open: ") + std::strerror(errno);
    return foundation_detail::writeFlushAndClose(fd, bytes);
}

}  // namespace

namespace {

// The value the bytes hold, or none with why in `problem`.
std::optional<PlistValue> parseBytes(std::string_view bytes, std::string& problem)
{
    // Comes first, so no later step works on more than 4 MiB, and the size is sure to fit the 32
    // bits libplist takes below.
    if (bytes.size() > kMaxFileBytes) {
        problem = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    if (bytes.empty()) {
        problem = "empty";
        return std::nullopt;
    }
    // Only this prefix selects the binary scan. Whatever else the bytes are, they go to the XML
    // scan and are refused there or by libplist.
    const bool binary = bytes.starts_with("bplist");
    if (!binary && bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);  // a UTF-8 byte-order mark, which libplist does not expect
    // The scans return a reason when they refuse and none when they pass, so a value here means
    // stop.
    if (auto scanned =
            binary ? PropertyListScan::checkBinary(bytes, kLimits) : PropertyListScan::checkXml(bytes, kLimits)) {
        problem = *scanned;
        return std::nullopt;
    }
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
    // Owns the tree from here on. valueOf copies out of it, so it can be freed as this function
    // returns.
    PlistNode root(raw);
    if (!root) {
        problem = binary ? "malformed binary property list" : "malformed XML property list";
        return std::nullopt;
    }
    return valueOf(root.get(), 0, problem);
}

}  // namespace

std::optional<PlistValue> propertyListFromBytes(std::string_view bytes, std::string_view sourceName)
{
    std::string problem;
    auto value = parseBytes(bytes, problem);
    // Logged on each call: bytes in memory have no device path under which RefusalsSaid could
    // remember them.
    if (!value)
        logRefusal(sourceName, problem);
    return value;
}

namespace {

// The file's value; none, said once for each reason, when it cannot be read.
std::optional<PlistValue> readFile(std::string_view devicePath)
{
    const auto path = DeviceRoot::resolve(devicePath);
    if (!path) {
        logFileRefusal(devicePath, "outside the device root");
        return std::nullopt;
    }
    std::string bytes;
    const foundation_detail::FileRead read = foundation_detail::readBoundedFile(*path, kMaxFileBytes, bytes);
    if (read.outcome == foundation_detail::FileRead::Outcome::Refused)
        logFileRefusal(devicePath, read.problem);
    // An outcome that is neither Refused nor Read ends here without a log line.
    if (read.outcome != foundation_detail::FileRead::Outcome::Read)
        return std::nullopt;
    std::string problem;
    auto value = parseBytes(bytes, problem);
    // The hash of the contents serves as the version, so a file that was edited but is still
    // malformed is logged again even if the reason reads the same.
    if (!value)
        logFileRefusal(devicePath, problem, std::hash<std::string_view>{}(bytes));
    return value;
}

}  // namespace

std::optional<PlistValue> propertyListWithContentsOfFile(std::string_view devicePath)
{
    auto value = readFile(devicePath);
    if (value)
        RefusalsSaid::forget(devicePath);
    return value;
}

std::optional<NSDictionary> dictionaryWithContentsOfFile(std::string_view devicePath)
{
    auto value = readFile(devicePath);
    if (!value)
        return std::nullopt;
    // The record is cleared only once the root proves to be a dictionary, so the refusal below
    // stays recorded from one read to the next.
    if (NSDictionary* dictionary = value->dictionary()) {
        RefusalsSaid::forget(devicePath);
        return std::move(*dictionary);
    }
    logFileRefusal(devicePath, "its root is not a dictionary");
    return std::nullopt;
}

std::optional<std::string> xmlData(const PlistValue& value)
{
    // Only filled in to satisfy xmlOf: the reason is dropped, and a refusal here is not logged.
    std::string problem;
    return xmlOf(value, problem);
}

bool writeToFile(const PlistValue& value, std::string_view devicePath, bool atomically)
{
    const auto path = DeviceRoot::resolve(devicePath);
    if (!path) {
        logWriteFailure(devicePath, "outside the device root");
        return false;
    }
    // Made whole in memory first, so that a value that cannot be written
    // leaves the file as it was, in place or not.
    std::string problem;
    const auto xml = xmlOf(value, problem);
    if (!xml) {
        logWriteFailure(devicePath, problem);
        return false;
    }
    // Either way none means success, and a reason goes into the single log line below.
    const auto failure = atomically ? writeAtomically(*path, *xml) : writeInPlace(*path, *xml);
    if (failure) {
        logWriteFailure(devicePath, *failure);
        return false;
    }
    return true;
}

bool writeToFile(const NSDictionary& dictionary, std::string_view devicePath, bool atomically)
{
    // Wrapped as a value so that both forms share the same checks and log lines.
    return writeToFile(PlistValue(dictionary), devicePath, atomically);
}

}  // namespace PropertyListFile
