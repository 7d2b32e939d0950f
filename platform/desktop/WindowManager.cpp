// The window manager's side of a top-level window: Motif hints, frame extents, work area, placement
// with north-west gravity, taking back maximised and full-screen states, and watching for both.
#include "WindowManager.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vcl::wm {
namespace {

// Window managers answer a frame request in a few milliseconds; a busy one may take much longer.
// Where none runs, the request is not made and nothing waits.
constexpr Uint64 kFrameAnswerMs = 1000;

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
    explicit operator bool() const { return display != nullptr; }
};

X11Window X11Of(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    return {info.info.x11.display, info.info.x11.window};
}

// The 32-bit items of a property of that type (CARDINAL, ATOM, WINDOW); none when it is missing.
std::vector<long> Property(Display* display, Window window, const char* name, Atom type, long most = 1024)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, most, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && actual == type && format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr)
        XFree(data);
    return items;
}

// An EWMH window manager names its check window on the root, and the window names itself; a
// manager that has gone leaves the root's entry behind.
bool ManagerRunning(Display* display)
{
    const std::vector<long> check =
        Property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty())
        return false;
    const std::vector<long> self =
        Property(display, static_cast<Window>(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !self.empty() && self[0] == check[0];
}

bool ManagerSupports(Display* display, const char* name)
{
    if (!ManagerRunning(display))
        return false;
    const auto wanted = static_cast<long>(XInternAtom(display, name, False));
    const std::vector<long> supported =
        Property(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM, 4096);
    return std::find(supported.begin(), supported.end(), wanted) != supported.end();
}

// A client message about the window to whoever manages the root, as EWMH asks.
void SendToManager(const X11Window& x, const char* type, std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = x.window;
    event.xclient.message_type = XInternAtom(x.display, type, False);
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

std::optional<TFrameExtents> FrameExtentsOf(Display* display, Window window)
{
    const std::vector<long> sides = Property(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (sides.size() != 4)
        return std::nullopt;
    return TFrameExtents{static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
                         static_cast<int>(sides[3])};
}

struct Watched {
    Window id;
    SDL_Window* window;
    std::function<void(const TFrameExtents&)> frameChanged;
};
std::vector<Watched> WatchedWindows;

int OnManagerChange(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr ||
        event->syswm.msg->subsystem != SDL_SYSWM_X11)
        return 1;
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.type != PropertyNotify || x.xproperty.state != PropertyNewValue)
        return 1;
    Display* display = x.xproperty.display;
    const bool state = x.xproperty.atom == XInternAtom(display, "_NET_WM_STATE", False);
    const bool frame = x.xproperty.atom == XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (!state && !frame)
        return 1;
    // A copy: a handler may forget a window.
    for (const Watched& w : std::vector<Watched>(WatchedWindows)) {
        if (w.id != x.xproperty.window)
            continue;
        if (state)
            UndoForcedState(w.window);
        else if (const std::optional<TFrameExtents> extents = FrameExtentsOf(display, w.id); extents && w.frameChanged)
            w.frameChanged(*extents);
    }
    return 1;
}

} // namespace

void AskForDialogFrame(SDL_Window* window)
{
    const X11Window x = X11Of(window);
    if (!x)
        return;
    constexpr unsigned long kFunctions = 1, kDecorations = 2;                  // which fields count
    constexpr unsigned long kMove = 4, kMinimize = 8, kClose = 32;             // functions
    constexpr unsigned long kBorder = 2, kTitle = 8;                           // decorations
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints{kFunctions | kDecorations, kMove | kMinimize | kClose, kBorder | kTitle, 0, 0};
    const Atom motif = XInternAtom(x.display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(x.display, x.window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints),
                    5);
}

std::optional<TFrameExtents> RequestFrameExtents(SDL_Window* window)
{
    const X11Window x = X11Of(window);
    if (!x || !ManagerSupports(x.display, "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    SendToManager(x, "_NET_REQUEST_FRAME_EXTENTS", {});
    XFlush(x.display);
    const Uint64 deadline = SDL_GetTicks64() + kFrameAnswerMs;
    for (;;) {
        if (const std::optional<TFrameExtents> extents = FrameExtentsOf(x.display, x.window))
            return extents;
        if (SDL_GetTicks64() >= deadline)
            return std::nullopt;
        SDL_Delay(1);
    }
}

SDL_Rect WorkArea(SDL_Window* window)
{
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(display, &bounds);
    const X11Window x = X11Of(window);
    if (!x) {
        SDL_Rect usable{0, 0, 0, 0};
        return SDL_GetDisplayUsableBounds(display, &usable) == 0 && !SDL_RectEmpty(&usable) ? usable : bounds;
    }
    // One rectangle per desktop: the one of the desktop on view.
    const Window root = DefaultRootWindow(x.display);
    const std::vector<long> areas = Property(x.display, root, "_NET_WORKAREA", XA_CARDINAL, 4 * 64);
    const std::vector<long> current = Property(x.display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    std::size_t at = current.empty() ? 0 : 4 * static_cast<std::size_t>(current[0]);
    if (at + 4 > areas.size())
        at = 0;
    if (areas.size() < at + 4)
        return bounds;
    const SDL_Rect area{static_cast<int>(areas[at]), static_cast<int>(areas[at + 1]), static_cast<int>(areas[at + 2]),
                        static_cast<int>(areas[at + 3])};
    SDL_Rect usable{0, 0, 0, 0};
    return SDL_IntersectRect(&bounds, &area, &usable) ? usable : bounds;
}

void PlaceFrame(SDL_Window* window, int x, int y, const TFrameExtents& frame)
{
    const X11Window xw = X11Of(window);
    if (!xw) {
        SDL_SetWindowPosition(window, x + frame.Left, y + frame.Top);
        return;
    }
    // A window manager puts its frame around the window so that, with north-west gravity, the
    // frame's corner lies where the window was asked to go; without one the window goes there
    // itself. The position goes into the normal hints too: some managers read it only there.
    const bool framed = ManagerRunning(xw.display);
    const int left = framed ? x : x + frame.Left;
    const int top = framed ? y : y + frame.Top;
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        long supplied = 0;
        XGetWMNormalHints(xw.display, xw.window, hints, &supplied);
        hints->flags |= USPosition | PWinGravity;
        hints->x = left;
        hints->y = top;
        hints->win_gravity = NorthWestGravity;
        XSetWMNormalHints(xw.display, xw.window, hints);
        XFree(hints);
    }
    XMoveWindow(xw.display, xw.window, left, top);
    XFlush(xw.display);
}

bool UndoForcedState(SDL_Window* window)
{
    const X11Window x = X11Of(window);
    if (!x) {
        if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) == 0)
            return false;
        SDL_RestoreWindow(window);
        return true;
    }
    const auto fullscreen = static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False));
    const auto vertical = static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    const auto horizontal = static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    const std::vector<long> states = Property(x.display, x.window, "_NET_WM_STATE", XA_ATOM);
    const auto has = [&](long state) { return std::find(states.begin(), states.end(), state) != states.end(); };
    constexpr long kRemove = 0, kFromApplication = 1;
    bool undone = false;
    if (has(fullscreen)) {
        SendToManager(x, "_NET_WM_STATE", {kRemove, fullscreen, 0, kFromApplication});
        undone = true;
    }
    if (has(vertical) || has(horizontal)) {
        SendToManager(x, "_NET_WM_STATE", {kRemove, vertical, horizontal, kFromApplication});
        undone = true;
    }
    if (undone)
        XFlush(x.display);
    return undone;
}

void Watch(SDL_Window* window, std::function<void(const TFrameExtents&)> frameChanged)
{
    // Only a window manager changes states and frames; without one the raw events would only add to
    // the queue.
    const X11Window x = X11Of(window);
    if (!x || !ManagerRunning(x.display))
        return;
    // SDL reports a state change only for some states, and frame extents not at all; its raw X
    // events tell of every change. A watch rather than a filter: setting a filter would drop the
    // events already queued.
    if (WatchedWindows.empty()) {
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_AddEventWatch(OnManagerChange, nullptr);
    }
    WatchedWindows.push_back({x.window, window, std::move(frameChanged)});
}

void Forget(SDL_Window* window)
{
    const bool watching = !WatchedWindows.empty();
    std::erase_if(WatchedWindows, [window](const Watched& w) { return w.window == window; });
    if (watching && WatchedWindows.empty()) {
        SDL_DelEventWatch(OnManagerChange, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    }
}

} // namespace vcl::wm
