// Desktops: private session folders, the window managers' command lines and how each shows it is
// ready, and weston nested in X.
#include "harness/desktop.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

#include "harness/ewmh.h"
#include "harness/wait.h"

namespace e2e {
namespace {

constexpr std::chrono::seconds kStartTimeout{40};
constexpr std::chrono::seconds kStopGrace{5};

struct ManagerRecipe {
    const char* name;
    std::vector<std::string> argv;
    // The manager shows a task bar: ready once the work area leaves room for it.
    bool panel;
    // The manager reads its settings through the session bus and does not start without one.
    bool bus;
};

const std::vector<ManagerRecipe>& Recipes() {
    static const std::vector<ManagerRecipe> recipes{
        {"openbox", {"openbox", "--sm-disable"}, false, false},
        {"xfwm4", {"xfwm4"}, false, true},
        {"icewm", {"icewm"}, true, false},
        // GNOME's manager on X11, as it runs under a GNOME on Xorg session (the shell left out).
        {"mutter", {"mutter", "--x11", "--replace", "--sm-disable"}, false, false},
    };
    return recipes;
}

const ManagerRecipe& RecipeOf(const std::string& name) {
    for (const ManagerRecipe& recipe : Recipes()) {
        if (name == recipe.name) {
            return recipe;
        }
    }
    throw std::invalid_argument("no window manager is known as \"" + name + "\"");
}

void Stop(Process& process) {
    process.Signal(SIGTERM);
    if (!process.WaitExit(kStopGrace)) {
        process.Kill();
    }
}

}  // namespace

Session::Session(bool bus) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
                          "/vusk-desktop-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a session folder " + pattern + ": " + std::strerror(errno));
    }
    root_ = pattern;
    for (const char* sub : {"home", "config", "cache", "data"}) {
        std::filesystem::create_directory(root_ + "/" + sub);
    }
    runtime_dir_ = root_ + "/runtime";
    // The runtime folder must be the user's alone, or Wayland programs refuse it.
    if (mkdir(runtime_dir_.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot create " + runtime_dir_ + ": " + std::strerror(errno));
    }
    if (bus) {
        const std::string socket = runtime_dir_ + "/bus";
        bus_ = std::make_unique<Process>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--address=unix:path=" + socket},
            Variables());
        if (!WaitUntil([&] { return !bus_->Running() || std::filesystem::exists(socket); }, kStartTimeout) ||
            !bus_->Running()) {
            throw std::runtime_error("the session bus did not start: " + bus_->Output());
        }
    }
}

Session::~Session() {
    if (bus_) {
        Stop(*bus_);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

Environment Session::Variables(const Environment& extra) const {
    Environment env{{"HOME", root_ + "/home"},
                    {"XDG_CONFIG_HOME", root_ + "/config"},
                    {"XDG_CACHE_HOME", root_ + "/cache"},
                    {"XDG_DATA_HOME", root_ + "/data"},
                    {"XDG_RUNTIME_DIR", runtime_dir_},
                    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime_dir_ + (bus_ ? "/bus" : "/no-bus")},
                    {"GSETTINGS_BACKEND", "memory"},
                    {"NO_AT_BRIDGE", "1"}};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<std::string> KnownWindowManagers() {
    std::vector<std::string> names;
    for (const ManagerRecipe& recipe : Recipes()) {
        names.emplace_back(recipe.name);
    }
    return names;
}

WindowManager::WindowManager(const std::string& name, const std::string& display) : name_(name) {
    const ManagerRecipe& recipe = RecipeOf(name);
    session_ = std::make_unique<Session>(recipe.bus);
    process_ = std::make_unique<Process>(recipe.argv, session_->Variables({{"DISPLAY", display}}));
    EwmhClient ewmh(display);
    const Size screen = ewmh.ScreenSize();
    const bool ready = WaitUntil(
        [&] {
            if (!process_->Running()) {
                return true;
            }
            const std::optional<Rect> area = ewmh.WorkArea();
            return ewmh.ManagerName() && area && (!recipe.panel || area->height < screen.height) &&
                   ewmh.ManagerAnswers();
        },
        kStartTimeout);
    if (!ready || !process_->Running()) {
        const std::string log = process_->Output();
        Stop(*process_);
        throw std::runtime_error(name + " did not start " + (ready ? "(it exited)" : "within the time-out") +
                                 "; its log:\n" + log);
    }
}

WindowManager::~WindowManager() {
    Stop(*process_);
}

Weston::Weston(const std::string& display, const Options& options) : socket_("vusk-wayland") {
    std::vector<std::string> argv{"weston", "--backend=x11-backend.so", "--socket=" + socket_,
                                  "--width=" + std::to_string(options.output.width),
                                  "--height=" + std::to_string(options.output.height),
                                  "--scale=" + std::to_string(options.scale), "--use-pixman", "--idle-time=0",
                                  "--no-config"};
    if (options.xwayland) {
        argv.emplace_back("--xwayland");
    }
    if (options.fullscreenShell) {
        argv.emplace_back("--shell=fullscreen-shell.so");
    }
    process_ = std::make_unique<Process>(argv, session_.Variables({{"DISPLAY", display}}));
    const std::string socket_path = session_.RuntimeDir() + "/" + socket_;
    XClient x(display);
    const bool ready = WaitUntil(
        [&] { return !process_->Running() || std::filesystem::exists(socket_path); }, kStartTimeout);
    const std::optional<WindowId> window = ready && process_->Running() ? x.FindWindow(kOutputTitle, kStartTimeout)
                                                                       : std::nullopt;
    // Its first picture shows that it is handling the window's events; the fullscreen shell shows
    // black until a client fills the output.
    const Size size = window ? x.ClientSize(*window) : Size{};
    if (!window || (!options.fullscreenShell &&
                    !WaitUntil([&] { return x.Pixel(*window, size.width / 2, size.height / 2) != RGB{}; },
                               kStartTimeout))) {
        const std::string log = process_->Output();
        Stop(*process_);
        throw std::runtime_error("weston did not start; its log:\n" + log);
    }
    if (options.xwayland) {
        // weston names the display it listens on for Xwayland before its shell is up.
        const std::string marker = "xserver listening on display ";
        WaitUntil([&] { return process_->Output().find(marker) != std::string::npos; }, kStartTimeout);
        const std::string log = process_->Output();
        const std::size_t at = log.find(marker);
        if (at == std::string::npos) {
            Stop(*process_);
            throw std::runtime_error("weston started no Xwayland (package xwayland); its log:\n" + log);
        }
        const std::size_t from = at + marker.size();
        xwayland_display_ = log.substr(from, log.find_first_of(" \n", from) - from);
    }
    // weston's X11 backend moves its pointer by how far the X pointer went since it entered the
    // window; an entry it missed (the pointer inside already as the window appeared) leaves every
    // later position off by that much. So the pointer enters once more, from below the window, and
    // stays on the middle of the panel.
    if (x.ClientSize(x.Root()).height <= size.height) {
        Stop(*process_);
        throw std::runtime_error("the screen must be taller than weston's window, so that the pointer can enter it");
    }
    x.Move(*window, size.width / 2, size.height);
    x.Move(*window, size.width / 2, 2);
}

Weston::~Weston() {
    Stop(*process_);
}

Environment Weston::ClientEnvironment(const Environment& extra) const {
    Environment env =
        session_.Variables({{"WAYLAND_DISPLAY", socket_}, {"DISPLAY", ""}, {"SDL_VIDEODRIVER", "wayland"}});
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

Environment Weston::SessionEnvironment(const Environment& extra) const {
    Environment env = session_.Variables(
        {{"WAYLAND_DISPLAY", socket_}, {"DISPLAY", xwayland_display_}, {"SDL_VIDEODRIVER", ""}});
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

}  // namespace e2e
