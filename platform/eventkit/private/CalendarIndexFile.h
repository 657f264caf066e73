#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <eventkit/private/CalendarFileIndex.h>
#include <eventkit/private/FileAccess.h>

namespace eventkit_detail {

// What the scan learnt of each file of one calendar, kept on disk so that
// the next process need not read and scan files that did not change: one
// file per calendar (a *.ics file, or a vdir folder of them) in the
// device's "/User/Library/Caches/EventKit", named after the calendar's real
// path. Each entry holds the version of its file it was made of (identity,
// size, modification and change times); an entry is used only for that
// very version. The file is checked whole before anything in it is used:
// one of another version, of another calendar, cut or damaged is ignored.
class CalendarIndexFile {
public:
    static constexpr std::string_view kFolderDevicePath = "/User/Library/Caches/EventKit";
    // Made anew when what the scan makes of a file or the layout changes.
    static constexpr std::uint32_t kVersion = 5;
    // No calendar needs a larger index (a 64 MiB calendar file of tiny events does not come near).
    static constexpr std::size_t kMaximumBytes = 256 * 1024 * 1024;

    struct Entry {
        std::string name;  // of the file, in its calendar's folder
        FileSignature signature;
        CalendarFileIndex index;
    };

    // An entry as it is written, from what a calendar holds.
    struct EntryView {
        std::string_view name;
        const FileSignature* signature;
        const CalendarFileIndex* index;
    };

    struct Contents {
        std::vector<Entry> entries;
        // For each event of the entries in order, the number of its series
        // among the calendar's (events of one UID share one); empty when
        // the writer did not know them.
        std::vector<std::uint32_t> groups;
    };

    // The bytes of an index of the calendar at `calendarPath`; `groups` as in Contents.
    static std::string encode(const std::filesystem::path& calendarPath, const std::vector<EntryView>& entries,
                              const std::vector<std::uint32_t>& groups = {});
    // Told now and then, with an offset, that decode reads no more of the
    // bytes before it (so that a mapping can let go of their pages).
    using Release = std::function<void(std::size_t offset)>;

    // What it holds, or none with `problem` set when the bytes are no whole,
    // sound index of this version for that calendar. It reads the bytes
    // through twice, each time from start to end. Given a `keeper` that
    // keeps the bytes as they are, the events and UIDs are read in place.
    static std::optional<Contents> decode(std::string_view bytes, const std::filesystem::path& calendarPath,
                                          std::string& problem, const Release& release = {},
                                          const std::shared_ptr<const void>& keeper = {});

    // Where the index of the calendar at `calendarPath` lives; none when the
    // device has no such folder and it cannot be made (`problem` says why).
    static std::optional<std::filesystem::path> locationFor(const std::filesystem::path& calendarPath,
                                                            std::string& problem);
};

}  // namespace eventkit_detail
