// Desktops for end-to-end tests, each on the test's own Xvfb: a real X11 window manager, or a real
// Wayland compositor nested in an X window (weston), with a private session around them.
//
//   e2e::Xvfb xvfb;
//   e2e::WindowManager wm("openbox", xvfb.Display());
//   e2e::Process game({VUSK_EXE}, xvfb.SdlEnvironment(wm.SessionEnvironment()));
//   e2e::EwmhClient ewmh(xvfb.Display());
//   std::optional<e2e::WindowId> window = ewmh.FindClient("Z O D I");
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/x_client.h"

namespace e2e {

// What a desktop session gives its programs, made private to one test: a home, configuration and
// runtime folders (removed afterwards), settings kept in memory, and a session bus: a private one
// when asked for, else an address that leads nowhere, so that nothing starts a bus of its own that
// would outlive the test.
class Session {
public:
    explicit Session(bool bus = false);
    // Ends the bus (and so the services it started), then removes the folders.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& RuntimeDir() const { return runtime_dir_; }
    // HOME, XDG_*, DBUS_SESSION_BUS_ADDRESS, GSETTINGS_BACKEND, NO_AT_BRIDGE, then extra.
    Environment Variables(const Environment& extra = {}) const;

private:
    std::string root_;
    std::string runtime_dir_;
    std::unique_ptr<Process> bus_;
};

// The window managers the tests run, by their program's name.
std::vector<std::string> KnownWindowManagers();

class WindowManager {
public:
    // Starts the named manager ("openbox", "xfwm4", "icewm" or "mutter") on the display and returns
    // once it manages windows and has published its work area (icewm: without its task bar). Throws
    // std::runtime_error with its log when it does not get there.
    WindowManager(const std::string& name, const std::string& display);
    // Ends the manager (SIGTERM, then SIGKILL if it lingers).
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    const std::string& Name() const { return name_; }
    // The session's variables, for the programs shown on this desktop.
    Environment SessionEnvironment(const Environment& extra = {}) const { return session_->Variables(extra); }
    std::string Log() const { return process_->Output(); }

private:
    std::string name_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<Process> process_;
};

// weston in an X window of the display, rendering with pixman: a Wayland compositor with a seat
// (the X server's pointer and keyboard reach it through its window).
class Weston {
public:
    static constexpr const char* kOutputTitle = "Weston Compositor - screen0";

    struct Options {
        // The output's size in points and its scale: weston's X window is `scale` times as large.
        Size output;
        int scale = 1;
        // Xwayland beside it, as GNOME and KDE sessions run it: an X display of the compositor's own.
        bool xwayland = false;
        // The desktop shell (xdg_wm_base, windows with decorations), or the fullscreen shell, which
        // offers no desktop windows at all.
        bool fullscreenShell = false;
    };

    // Starts weston and returns once clients can connect and its window is on the X server, with
    // the pointer on the middle of its panel (with Xwayland, once Xwayland's display is known). The
    // screen must be taller than that window. Throws std::runtime_error with its log otherwise.
    Weston(const std::string& display, const Options& options);
    Weston(const std::string& display, Size output, int scale = 1) : Weston(display, Options{output, scale}) {}
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // For an SDL program shown on this compositor: the session's variables, WAYLAND_DISPLAY, no X
    // display (DISPLAY empty) and SDL_VIDEODRIVER=wayland, then extra.
    Environment ClientEnvironment(const Environment& extra = {}) const;
    // As a program started from the menu of a Wayland session with Xwayland sees it: the session's
    // variables, WAYLAND_DISPLAY, DISPLAY naming Xwayland, and no SDL_VIDEODRIVER (empty), then extra.
    Environment SessionEnvironment(const Environment& extra = {}) const;
    // Xwayland's X display, e.g. ":2" (its server starts with the first X client); empty without it.
    const std::string& XwaylandDisplay() const { return xwayland_display_; }
    // Ends weston at once with SIGKILL, as a crash would: its clients lose the connection.
    void Kill() { process_->Kill(); }
    std::string Log() const { return process_->Output(); }

private:
    Session session_;
    std::string socket_;
    std::string xwayland_display_;
    std::unique_ptr<Process> process_;
};

}  // namespace e2e
