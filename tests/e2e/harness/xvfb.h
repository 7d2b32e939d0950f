// Xvfb: a private virtual X server for one test, on a display number the server picks itself.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "harness/process.h"

namespace e2e {

class Xvfb {
public:
    // Starts `Xvfb -displayfd <fd> -screen 0 1280x1024x24 -noreset -nolisten tcp` and returns
    // once it accepts connections. -displayfd lets parallel tests each get a free display;
    // -noreset keeps the server from resetting whenever its last client leaves. Throws
    // std::runtime_error with the reason (Xvfb not installed, or its own log) on failure.
    explicit Xvfb(std::chrono::milliseconds startup_timeout = std::chrono::seconds{30});
    // The same with a screen of width x height pixels instead (24-bit).
    Xvfb(int width, int height, std::chrono::milliseconds startup_timeout = std::chrono::seconds{30});
    // Terminates the server (SIGTERM, then SIGKILL if it lingers) and reaps it.
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // The display name for DISPLAY and XClient, e.g. ":3".
    const std::string& Display() const { return display_; }
    // The environment for an SDL program shown on this server: DISPLAY, SDL_VIDEODRIVER=x11
    // and SDL_MOUSE_FOCUS_CLICKTHROUGH=1, then extra. SDL drops a press that it handles within
    // 10 ms of a focus change, and with no window manager SDL focuses its own window as it
    // shows it; a person never clicks that fast, a test does, so that press would be lost.
    Environment SdlEnvironment(const Environment& extra = {}) const;
    // Ends the server at once with SIGKILL, as a crash would, and reaps it: its clients lose the
    // connection. Nothing if it has already ended.
    void Kill() { server_->Kill(); }
    // What the server has written to standard output and error (useful in failure messages).
    std::string Log() const { return server_->Output(); }

private:
    std::unique_ptr<Process> server_;
    std::string display_;
};

}  // namespace e2e
