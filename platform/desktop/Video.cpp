// Choosing the display (our Wayland windows first, then SDL's drivers), and the wait for events.
#include "Video.h"
#include "Exception.h"
#include "NameList.h"
#include "SessionBus.h"
#include "WaylandDisplay.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace vcl {
namespace {

enum class TVideo { None, Wayland, Sdl };

TVideo Started = TVideo::None;
// The drivers still to try after Wayland, in order ("" for SDL's own order), for the fallback.
std::vector<std::string> AfterWayland;
bool DriverNamed = false;
bool WaylandWindowExists = false;
std::string WaylandFailure;

bool IsWayland(std::string_view name)
{
    return name.size() == 7 && SDL_strncasecmp(name.data(), "wayland", 7) == 0;
}

// SDL's drivers in its own order, less its Wayland driver (our own windows stand in for it) and the
// drivers that show nothing (offscreen, dummy, and evdev, the dummy with evdev input): with those the
// game would run unseen for ever, so they are for whoever names them (the tests).
std::vector<std::string> SdlOrder()
{
    std::vector<std::string> names;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (!IsWayland(name) && name != "offscreen" && name != "dummy" && name != "evdev")
            names.push_back(name);
    }
    return names;
}

bool Absolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// False when libwayland has nowhere to look for a compositor: asked all the same, it prints a line
// of its own before failing. Its own order: a socket handed over, an absolute path, a name in the
// runtime folder.
bool WaylandCanBeAsked()
{
    if (const char* socket = SDL_getenv("WAYLAND_SOCKET"); socket != nullptr && *socket != '\0')
        return true;
    return Absolute(SDL_getenv("WAYLAND_DISPLAY")) || Absolute(SDL_getenv("XDG_RUNTIME_DIR"));
}

// X11's failure as a player reads it, naming the display that was tried.
std::string X11Failure(const std::string& reason)
{
    const char* display = SDL_getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "couldn't open a display: DISPLAY is not set (" + reason + ")";
    return std::string("couldn't open the display ") + display + ": " + reason;
}

bool StartSdl(const std::string& name, std::string& failure)
{
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        Started = TVideo::Sdl;
        // X11's shared-memory framebuffer is the fastest way to the screen: an OpenGL-backed one
        // costs start-up time and memory without a GPU.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        return true;
    }
    if (failure.empty())
        failure = name == "x11" ? X11Failure(SDL_GetError())
                                : "couldn't start the " + name + " video driver: " + SDL_GetError();
    return false;
}

// Tries each driver in turn; throws with every failure when none starts.
void StartFirst(const std::vector<std::string>& names)
{
    std::string sdlFailure;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (IsWayland(names[i])) {
            try {
                TWaylandDisplay::Open();
                if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
                    throw Exception(std::string("couldn't start SDL's events: ") + SDL_GetError());
                Started = TVideo::Wayland;
                AfterWayland.assign(names.begin() + static_cast<std::ptrdiff_t>(i) + 1, names.end());
                return;
            } catch (const Exception& e) {
                TWaylandDisplay::Close();
                WaylandFailure = e.what();
            }
        } else if (StartSdl(names[i], sdlFailure)) {
            return;
        }
    }
    if (!sdlFailure.empty() && !WaylandFailure.empty())
        throw Exception(sdlFailure + "; " + WaylandFailure);
    if (!sdlFailure.empty())
        throw Exception(sdlFailure);
    if (!WaylandFailure.empty())
        throw Exception("couldn't open a display: " + WaylandFailure);
    throw Exception("couldn't open a display: SDL_VIDEODRIVER names no video driver");
}

} // namespace

void StartVideo()
{
    // SDL reads the hint from the environment as well.
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    DriverNamed = named != nullptr && *named != '\0';
    WaylandFailure.clear();
    // Asked where it has nowhere to look, libwayland would print a line of its own before the one
    // that says why no window shows.
    std::vector<std::string> names;
    if (DriverNamed)
        names = SplitNameList(named);
    else if (WaylandCanBeAsked())
        names.push_back("wayland");
    if (!DriverNamed) {
        const std::vector<std::string> sdl = SdlOrder();
        names.insert(names.end(), sdl.begin(), sdl.end());
    }
    // Each of SDL's parts asks for a session bus as it starts; where none can be found, the first
    // search (a forked child, some milliseconds) is spared, and the later ones give up at once.
    const TNoSessionBusSearch noSearch;
    StartFirst(names);
}

void StopVideo()
{
    if (Started == TVideo::Wayland) {
        TWaylandDisplay::Close();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    } else if (Started == TVideo::Sdl) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    Started = TVideo::None;
}

const char* VideoDriverName()
{
    return Started == TVideo::Wayland ? "wayland" : SDL_GetCurrentVideoDriver();
}

void PumpEvents()
{
    if (TWaylandDisplay* display = TWaylandDisplay::Current())
        display->Pump();
    SDL_PumpEvents();
}

int WaitEvent(SDL_Event* event, int timeoutMs)
{
    TWaylandDisplay* display = TWaylandDisplay::Current();
    if (display == nullptr)
        return timeoutMs < 0 ? SDL_WaitEvent(event) : SDL_WaitEventTimeout(event, timeoutMs);
    // SDL can wait only on a display of its own: here the compositor's socket is waited on, and
    // SDL's queue (signals, events the game posts) is looked at each time something arrives.
    const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(std::max(timeoutMs, 0));
    for (;;) {
        display->Pump();
        if (SDL_PollEvent(event))
            return 1;
        int left = -1;
        if (timeoutMs >= 0) {
            const Uint64 now = SDL_GetTicks64();
            if (now >= deadline)
                return 0;
            left = static_cast<int>(deadline - now);
        }
        display->Wait(left);
    }
}

bool FallBackFromWayland(const std::string& why)
{
    if (Started != TVideo::Wayland || WaylandWindowExists)
        return false;
    WaylandFailure = why;
    TWaylandDisplay::Close();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    Started = TVideo::None;
    StartFirst(AfterWayland);
    return true;
}

void WaylandWindowMade()
{
    WaylandWindowExists = true;
}

} // namespace vcl
