// DesktopProbe: a second X client that sees what a desktop shell sees: windows appearing on the
// root window, the startup notification messages broadcast there, and a window's class, icons and
// startup id.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness/wait.h"
#include "harness/x_client.h"

struct _XDisplay;

namespace e2e {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // row by row from the top-left
    std::uint8_t AlphaAt(int x, int y) const { return static_cast<std::uint8_t>(argb.at(static_cast<std::size_t>(y * width + x)) >> 24); }
};

// One startup notification message: its type ("new", "change", "remove") and its keys.
struct StartupMessage {
    std::string type;
    std::map<std::string, std::string> keys;
    std::string text; // as it came, for failure messages
    std::set<unsigned long> mappedBefore; // the top-level windows the server had mapped when it came
};

class DesktopProbe {
public:
    // Connects and listens on the root window at once, so that nothing sent afterwards is missed.
    // Events arrive in the order the server made them, so a message can be placed against a map.
    // Throws std::runtime_error when the display does not answer.
    explicit DesktopProbe(const std::string& display);
    ~DesktopProbe();
    DesktopProbe(const DesktopProbe&) = delete;
    DesktopProbe& operator=(const DesktopProbe&) = delete;

    // How many windows have been created as children of the root window since the probe started.
    int WindowsCreated();
    // The complete startup notification messages received so far, in order.
    std::vector<StartupMessage> StartupMessages();
    // Polls for the first message of that type; nullopt once timeout has passed.
    std::optional<StartupMessage> WaitForStartupMessage(const std::string& type, std::chrono::milliseconds timeout = kPatience);

    // WM_CLASS as {instance, class}; nullopt when the window has none.
    std::optional<std::pair<std::string, std::string>> WmClass(WindowId window);
    // Every image of _NET_WM_ICON, in the order the window gives them.
    std::vector<IconImage> Icons(WindowId window);
    // The same, polled until the window has any (it may hand them over after it shows); none once
    // timeout has passed.
    std::vector<IconImage> WaitForIcons(WindowId window, std::chrono::milliseconds timeout = kPatience);
    // A UTF8_STRING property such as _NET_STARTUP_ID; nullopt when the window has none.
    std::optional<std::string> Utf8Property(WindowId window, const std::string& name);

private:
    void Pump();

    _XDisplay* display_ = nullptr;
    int created_ = 0;
    std::set<unsigned long> mapped_;
    std::map<unsigned long, std::string> partial_; // by message window, until the terminating nul
    std::vector<StartupMessage> messages_;
};

// Reads a startup notification message: `type: KEY=value KEY="quoted value" ...`, where a backslash
// takes the next character literally and double quotes keep blanks inside a value.
StartupMessage ParseStartupMessage(const std::string& text);

} // namespace e2e
