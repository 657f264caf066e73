#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <foundation/PlistValue.h>

// Changes some keys of a property-list dictionary file that other processes
// change too, without losing theirs. Under an advisory lock (flock on
// "<file>.lock" beside the file, made 0600 when missing and never removed;
// refused when it is a link or not a regular file of the process's user) the
// file is read afresh, only the given keys change, and the result replaces
// the file whole through AtomicFileWriter (the XML form, keeping the old
// file's permissions; 0644 less the umask for a new one). A reader sees the
// old file or the new one, never a part. A file that already holds exactly
// the new bytes is left as it is. A linked file stays a link: its
// target is replaced. Under the same lock, temporary files that writers of
// this file left when they died are removed.
//
// Waits while another writer holds the lock, for `lockWait` at most, and not
// at all once SIGINT or SIGTERM is pending; then it fails, naming the
// holder's process number where the system tells it. Any thread; writers
// in one process are serialised by the lock as well (each update opens its
// own).
class LockedDictionaryFile {
public:
    enum class WhenMissing {
        Create,  // a missing file is made, holding only the changed keys
        WriteNothing,  // a missing file stays missing
    };

    struct Result {
        enum class Outcome { Written, Missing, Failed };
        Outcome outcome = Outcome::Failed;
        std::string reason;  // for Failed: why, for the caller's log line
        bool observed = false;  // for Failed: the failure observer was told, and says it

        explicit operator bool() const { return outcome == Outcome::Written; }
    };

    // Sets every key of `changes` (a none value removes the key) in the file
    // at `devicePath` and keeps all others. Missing: WhenMissing::WriteNothing
    // found no file. Failed: nothing changed; an existing file that does not
    // read as a dictionary is never replaced, and nothing is logged here.
    static Result updateKeys(std::string_view devicePath, const NSDictionary& changes, WhenMissing whenMissing,
                             std::chrono::milliseconds lockWait = kLockWait);

    // Told of every update that failed, on the thread that tried, whoever
    // asked for it (a settings host fails the step that meant to store).
    // None: nobody is told. Returns the previous observer.
    using FailureObserver = std::function<void(std::string_view devicePath, const std::string& reason)>;
    static FailureObserver setFailureObserver(FailureObserver observer);

    // Long enough for any writer's turn; short enough that one who holds
    // the lock for ever costs a refresh a moment, not the refresh.
    static constexpr std::chrono::milliseconds kLockWait{3000};
};
