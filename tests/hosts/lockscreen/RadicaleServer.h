#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostProgram.h"

// A loopback port no one listens on now, or none.
std::optional<int> freeLoopbackPort();
// The program's path on PATH, or none.
std::optional<std::filesystem::path> programOnPath(const std::string& name);
// Whether something accepts connections on the loopback port, tried until `seconds` pass.
bool acceptsConnections(int port, double seconds);

// A CalDAV server of the test's own: Debian's Radicale on a free loopback
// port, with its own storage folder and one user whose password is made
// for the run (kept in a file only the test reads). Stopped with the guard.
class RadicaleServer {
public:
    RadicaleServer();

    bool isRunning() const { return program_ != nullptr; }
    // Why it is not running, in a few words, for the test's skip line.
    const std::string& whyNot() const { return whyNot_; }

    static constexpr const char* kUser = "ada";
    // http://127.0.0.1:PORT/
    std::string url() const;
    // The file holding the user's password.
    std::filesystem::path passwordFile() const { return folder_.path() / "password"; }

    // One request as the user; the HTTP status, or 0 when none came.
    int request(const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& contentType = "text/calendar; charset=utf-8") const;
    // MKCALENDAR at /ada/NAME/ with its display name and colour.
    int makeCalendar(const std::string& name, const std::string& displayName, const std::string& color) const;

private:
    TemporaryDirectory folder_;
    int port_ = 0;
    std::string password_;
    std::unique_ptr<StartedProgram> program_;
    std::string whyNot_;
};
