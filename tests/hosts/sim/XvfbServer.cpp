#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Xvfb is up within a fraction of a second; a machine under load may take longer.
constexpr int kStartMilliseconds = 10000;

}  // namespace

XvfbServer::XvfbServer(const std::string& screen, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        whyNot_ = "no pipe for Xvfb";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server goes with the test, also when the test is killed or crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The write end is the one descriptor the server inherits; it writes
        // the display number it took there once it listens.
        ::dup2(pipeEnds[1], 3);
        ::fcntl(3, F_SETFD, 0);
        int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        ::dup2(quiet, STDOUT_FILENO);
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (pid_ < 0) {
        ::close(pipeEnds[0]);
        whyNot_ = "cannot start Xvfb";
        return;
    }
    std::string number;
    pollfd wait = {pipeEnds[0], POLLIN, 0};
    while (::poll(&wait, 1, kStartMilliseconds) > 0) {
        char c = 0;
        if (::read(pipeEnds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(pipeEnds[0]);
    if (number.empty()) {
        whyNot_ = "Xvfb did not start (is the xvfb package installed?)";
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return;
    }
    display_ = ":" + number;
    ::setenv("DISPLAY", display_->c_str(), 1);
}

XvfbServer::~XvfbServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

XvfbServer& XvfbServer::shared()
{
    static XvfbServer server;
    return server;
}
