#include "RunningHost.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (!changes.count(text.substr(0, text.find('='))))
            result.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty())
            result.push_back(name + "=" + value);
    }
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

RunningHost::RunningHost(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> argv = {LOCKSCREEN_HOST_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environmentWith(environment);
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envpPointers = pointers(envp);
    const std::filesystem::path outPath = scratch_.path() / "stdout";
    const std::filesystem::path errPath = scratch_.path() / "stderr";

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(scratch_.path().c_str()) != 0)
            _exit(127);
        execve(argvPointers[0], argvPointers.data(), envpPointers.data());
        _exit(127);
    }
}

RunningHost::~RunningHost()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string RunningHost::out() const
{
    return readWholeFile(scratch_.path() / "stdout");
}

std::string RunningHost::err() const
{
    return readWholeFile(scratch_.path() / "stderr");
}

std::vector<std::string> RunningHost::blocks() const
{
    const std::string text = out();
    std::vector<std::string> blocks;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\n\n", start)) != std::string::npos; start = end + 2)
        blocks.push_back(text.substr(start, end + 1 - start));
    return blocks;
}

bool RunningHost::waitFor(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void RunningHost::signal(int number) const
{
    if (pid_ > 0)
        kill(pid_, number);
}

int RunningHost::wait(double seconds)
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    bool ended = waitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
