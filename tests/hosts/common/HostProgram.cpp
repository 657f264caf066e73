/*
 * Runs a program as a child process, its output going to two files in a temporary directory, and
 * gathers exit status and output into a HostRun. runLockScreen and runSettings go through
 * runProgram, which starts a StartedProgram and waits for it. status_ stays empty until running or
 * wait has reaped the child; both look at it first, so a pid is not waited for again once it is
 * given up. A HostRun holds copies of the text and so can outlive the StartedProgram.
 */
#include "HostProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// Inherited variables named in the changes are left out first, so a changed one appears once, with
// its new value, and an emptied one not at all.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        if (!changes.count(name))
            result.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty())
            result.push_back(name + "=" + value);
    }
    return result;
}

// The pointers lead into the given strings, which must stay alive and unchanged until execve has
// used them. The null pointer marks the end of the list for execve.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::vector<std::string> HostRun::messages() const
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        // "2026-03-11 10:00:00.000 dayvane-lockscreen[123] message"
        std::size_t close = line.find("] ");
        // Date and time with the blank after them take 24 characters. Lines of another shape are
        // kept whole, and the cut is at the first "] ", so later brackets in the message stay.
        if (line.size() > 24 && line[4] == '-' && line[10] == ' ' && close != std::string::npos)
            line = line.substr(close + 2);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> HostRun::messagesContaining(const std::string& fragment) const
{
    std::vector<std::string> found;
    for (const std::string& line : messages()) {
        if (line.find(fragment) != std::string::npos)
            found.push_back(line);
    }
    return found;
}

HostRun runLockScreen(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                      const std::filesystem::path& folder)
{
    return runProgram(LOCKSCREEN_HOST_PATH, arguments, environment, folder);
}

#ifdef SETTINGS_HOST_PATH
HostRun runSettings(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                    const std::filesystem::path& folder)
{
    return runProgram(SETTINGS_HOST_PATH, arguments, environment, folder);
}
#endif

HostRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, const std::filesystem::path& folder)
{
    return StartedProgram(program, arguments, environment, folder).wait();
}

StartedProgram::StartedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment,
                               const std::filesystem::path& folder)
{
    std::filesystem::path workFolder = folder.empty() ? scratch_.path() : folder;
    std::filesystem::path outPath = scratch_.path() / ".stdout";
    std::filesystem::path errPath = scratch_.path() / ".stderr";

    // Both lists are built before the fork, so the child need not allocate memory between fork and
    // execve.
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environmentWith(environment);
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envpPointers = pointers(envp);

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // chdir comes before execve, which does not search PATH, so a relative program path is
        // looked up in the work folder.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(workFolder.c_str()) != 0)
            _exit(127);
        execve(argvPointers[0], argvPointers.data(), envpPointers.data());
        // Reached only when execve fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, and the parent sees exit status 127, as it does when the setup above fails.
        _exit(127);
    }
}

StartedProgram::~StartedProgram()
{
    // running reaps a child that has already exited; for one still running, the wait after the
    // kill keeps it from staying a zombie.
    if (running()) {
        sendSignal(SIGKILL);
        wait();
    }
}

bool StartedProgram::running()
{
    if (status_ || pid_ <= 0)
        return false;
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_)
        status_ = status;
    return !status_;
}

void StartedProgram::sendSignal(int signal) const
{
    // Once the child is reaped the system may give its pid to another process, so no signal is
    // sent then.
    if (!status_ && pid_ > 0)
        kill(pid_, signal);
}

std::string StartedProgram::outSoFar() const
{
    return readWholeFile(scratch_.path() / ".stdout");
}

std::string StartedProgram::errSoFar() const
{
    return readWholeFile(scratch_.path() / ".stderr");
}

HostRun StartedProgram::wait()
{
    if (!status_ && pid_ > 0) {
        int status = 0;
        // A signal handled in the test process can interrupt waitpid with EINTR; the child is
        // still there, so the wait starts again.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        status_ = status;
    }
    HostRun run;
    int status = status_.value_or(0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = outSoFar();
    run.err = errSoFar();
    return run;
}
