#include "RadicaleServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string randomPassword()
{
    static const char kLetters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device source;
    std::string password;
    for (int i = 0; i < 24; ++i)
        password += kLetters[source() % (sizeof kLetters - 1)];
    return password;
}

void writePrivateFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

std::optional<int> freeLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::optional<int> port;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

std::optional<fs::path> programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

bool acceptsConnections(int port, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(socket);
        if (connected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

RadicaleServer::RadicaleServer()
{
    const std::optional<fs::path> radicale = programOnPath("radicale");
    const std::optional<fs::path> curl = programOnPath("curl");
    if (!radicale || !curl) {
        whyNot_ = !radicale ? "no radicale (Debian package radicale)" : "no curl";
        return;
    }
    const std::optional<int> port = freeLoopbackPort();
    if (!port) {
        whyNot_ = "no free loopback port";
        return;
    }
    port_ = *port;
    password_ = randomPassword();
    writePrivateFile(passwordFile(), password_);
    // Radicale checks the password against its APR1 hash, made by its own passlib.
    const HostRun hashed =
        runProgram("/usr/bin/python3",
                   {"-c", "import sys; from passlib.hash import apr_md5_crypt; print(apr_md5_crypt.hash(sys.argv[1]))",
                    password_});
    if (hashed.status != 0 || hashed.out.empty()) {
        whyNot_ = "no passlib to hash the user's password";
        return;
    }
    writePrivateFile(folder_.path() / "users", std::string(kUser) + ":" + hashed.out);
    fs::create_directories(folder_.path() / "storage");
    writePrivateFile(folder_.path() / "config",
                     "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                         "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + (folder_.path() / "users").string() +
                         "\nhtpasswd_encryption = md5\n[storage]\nfilesystem_folder = " +
                         (folder_.path() / "storage").string() + "\n[web]\ntype = none\n[logging]\nlevel = warning\n");
    auto program = std::make_unique<StartedProgram>(
        *radicale, std::vector<std::string>{"--config", (folder_.path() / "config").string()});
    if (!acceptsConnections(port_, 15) || !program->running()) {
        whyNot_ = "radicale did not start: " + program->errSoFar().substr(0, 200);
        return;
    }
    program_ = std::move(program);
}

std::string RadicaleServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

int RadicaleServer::request(const std::string& method, const std::string& path, const std::string& body,
                            const std::string& contentType) const
{
    const fs::path bodyFile = folder_.path() / "body";
    std::ofstream(bodyFile, std::ios::binary | std::ios::trunc) << body;
    // The password goes to curl in a file, never on a command line.
    writePrivateFile(folder_.path() / "curlrc", "user = \"" + std::string(kUser) + ":" + password_ + "\"\n");
    std::vector<std::string> arguments = {"--silent",
                                          "--output",
                                          "/dev/null",
                                          "--write-out",
                                          "%{http_code}",
                                          "--config",
                                          (folder_.path() / "curlrc").string(),
                                          "--request",
                                          method,
                                          url() + path.substr(path.starts_with('/') ? 1 : 0)};
    if (!body.empty())
        arguments.insert(arguments.end(),
                         {"--header", "Content-Type: " + contentType, "--data-binary", "@" + bodyFile.string()});
    const HostRun run = runProgram(*programOnPath("curl"), arguments);
    return run.status == 0 ? std::atoi(run.out.c_str()) : 0;
}

int RadicaleServer::makeCalendar(const std::string& name, const std::string& displayName,
                                 const std::string& color) const
{
    const std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\" "
                             "xmlns:I=\"http://apple.com/ns/ical/\"><D:set><D:prop><D:displayname>" +
                             displayName + "</D:displayname><I:calendar-color>" + color +
                             "</I:calendar-color></D:prop></D:set></C:mkcalendar>\n";
    return request("MKCALENDAR", std::string("/") + kUser + "/" + name + "/", body, "application/xml");
}
