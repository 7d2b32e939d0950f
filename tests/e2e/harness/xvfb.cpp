// Xvfb: starting the server, reading back the display it chose, and stopping it.
#include "harness/xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace e2e {
namespace {

// Runs one Xvfb server per object and learns its display number through a pipe. The constructor
// gives the server the write end, closes its own copies as they are finished with, and lets
// ReadDisplayNumber wait against a deadline taken before the launch. The number becomes display_,
// which SdlEnvironment passes on to programs shown there. The destructor asks the server to end
// and kills it if kStopGrace runs out.
constexpr std::chrono::seconds kStopGrace{5};

// Reads the newline-terminated display number Xvfb writes once it is ready; empty when the
// server closed the pipe (it exited) or the deadline passed.
std::string ReadDisplayNumber(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string number;
    for (;;) {
        // Recomputed on each turn, so neither interrupted calls nor slowly arriving bytes extend
        // the deadline; a remainder under 1 ms truncates to 0 and counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return {};
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return {};
        }
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 means the pipe closed before the newline; digits read so far are dropped,
        // so a partial number never passes for a display.
        if (got <= 0) {
            return {};
        }
        if (c == '\n') {
            return number;
        }
        number.push_back(c);
    }
}

}  // namespace

Xvfb::Xvfb(std::chrono::milliseconds startup_timeout) : Xvfb(1280, 1024, startup_timeout) {}

Xvfb::Xvfb(int width, int height, std::chrono::milliseconds startup_timeout) {
    const auto deadline = std::chrono::steady_clock::now() + startup_timeout;
    int display_pipe[2];
    if (pipe2(display_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe for Xvfb: ") +
                                 std::strerror(errno));
    }
    try {
        server_ = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(display_pipe[1]),
                                     "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-noreset", "-nolisten",
                                     "tcp"},
            Environment{}, std::vector<int>{display_pipe[1]});
    } catch (const std::runtime_error& e) {
        close(display_pipe[0]);
        close(display_pipe[1]);
        throw std::runtime_error(std::string("Xvfb could not be started (is the xvfb package "
                                             "installed? tools/install-deps installs it): ") +
                                 e.what());
    }
    // Must come before the read: while this copy of the write end is open, a server that dies
    // causes no end of file, and the wait would last until the deadline.
    close(display_pipe[1]);
    const std::string number = ReadDisplayNumber(display_pipe[0], deadline);
    close(display_pipe[0]);
    if (number.empty()) {
        const bool exited = !server_->Running();
        // Throwing here skips ~Xvfb, because construction has not finished; only the members,
        // server_ among them, are destroyed.
        throw std::runtime_error(
            std::string(exited ? "Xvfb exited before it was ready"
                               : "Xvfb was not ready within the start-up timeout") +
            "; its log:\n" + server_->Output());
    }
    display_ = ":" + number;
}

Environment Xvfb::SdlEnvironment(const Environment& extra) const {
    Environment env{{"DISPLAY", display_},
                    {"SDL_VIDEODRIVER", "x11"},
                    {"SDL_MOUSE_FOCUS_CLICKTHROUGH", "1"}};
    // Appended, not merged: a name repeated in extra stays in the list twice, with extra's entry
    // the later one.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

Xvfb::~Xvfb() {
    server_->Signal(SIGTERM);
    if (!server_->WaitExit(kStopGrace)) {
        server_->Kill();
    }
}

}  // namespace e2e
