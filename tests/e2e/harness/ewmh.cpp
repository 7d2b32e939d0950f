// EwmhClient: properties of the root and of managed windows read with Xlib, and client messages
// to the window manager.
#include "harness/ewmh.h"

#include <algorithm>
#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

// Keeps one Xlib connection per client and talks to the window manager only through the X server.
// What the manager announces is read as window properties, through two helpers that give an empty
// result when a property is missing, has another type or belongs to a window that is gone. Most
// requests go the other way as client messages sent to the root window. They return before the
// manager has acted, so a caller polls a reading method to see the effect. Connections share one
// process-wide error handler and the list of displays it covers.
constexpr std::chrono::seconds kConnectTimeout{5};

// Errors on our own connections are answered by the calls' results (a window may go away between
// two requests); others go to whichever handler was there before (XClient's records them).
std::vector<Display*> g_own_displays;
XErrorHandler g_previous_handler = nullptr;

// Xlib's own default handler ends the process, so a window that vanishes mid-query would otherwise
// stop the whole test. With the error swallowed, the failed call just reports failure and the
// reader returns its empty result.
int IgnoreOwnErrors(Display* display, XErrorEvent* event) {
    if (std::find(g_own_displays.begin(), g_own_displays.end(), display) != g_own_displays.end()) {
        return 0;
    }
    return g_previous_handler != nullptr ? g_previous_handler(display, event) : 0;
}

// The 32-bit items of a property of that type; none when it is missing or of another type.
std::vector<long> Longs(Display* display, Window window, ::Atom property, ::Atom type) {
    ::Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    // The length counts 32-bit units, so at most 4096 items are read, and a longer property is cut
    // there.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && actual == type && format == 32) {
        // Xlib hands over format 32 items as an array of long, even where long has 64 bits.
        // Reading them as 32-bit integers would give wrong values there.
        const auto* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    // Freed outside the branch above, because Xlib also allocates a buffer when the property has
    // another type or no items.
    if (data != nullptr) {
        XFree(data);
    }
    return items;
}

// Same steps as Longs for byte data: 4096 units allow 16384 bytes of text. A missing property and
// an empty one both give an empty string.
std::string Utf8Property(Display* display, Window window, ::Atom property, ::Atom type) {
    ::Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && actual == type && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << rect.width << " x " << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

std::ostream& operator<<(std::ostream& out, const FrameExtents& frame) {
    return out << "left " << frame.left << ", right " << frame.right << ", top " << frame.top
               << ", bottom " << frame.bottom;
}

EwmhClient::EwmhClient(const std::string& display) {
    WaitUntil(
        [&] {
            display_ = XOpenDisplay(display.c_str());
            return display_ != nullptr;
        },
        kConnectTimeout);
    if (display_ == nullptr) {
        throw std::runtime_error("cannot connect to the X display " + display);
    }
    g_own_displays.push_back(display_);
    const XErrorHandler previous = XSetErrorHandler(IgnoreOwnErrors);
    // A second client finds IgnoreOwnErrors already installed. Storing it as the previous handler
    // would make it call itself without end on an error from a foreign display.
    if (previous != IgnoreOwnErrors) {
        g_previous_handler = previous;
    }
}

EwmhClient::~EwmhClient() {
    // Only the display leaves the list. The handler stays installed, since other clients may still
    // need it.
    std::erase(g_own_displays, display_);
    XCloseDisplay(display_);
}

unsigned long EwmhClient::AtomOf(std::string_view name) {
    // The copy supplies the terminating zero that a string_view need not have. False creates an
    // atom the server does not know yet.
    return XInternAtom(display_, std::string(name).c_str(), False);
}

std::optional<std::string> EwmhClient::ManagerName() {
    const Window root = DefaultRootWindow(display_);
    const std::vector<long> check = Longs(display_, root, AtomOf("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    if (check.empty()) {
        return std::nullopt;
    }
    const auto manager = static_cast<Window>(check[0]);
    const std::vector<long> self = Longs(display_, manager, AtomOf("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    // The root's property can outlive the manager that set it. It counts only if the window it
    // names carries the same property pointing at itself: root says W, so W must say W too.
    if (self.empty() || self[0] != check[0]) {
        return std::nullopt;
    }
    return Utf8Property(display_, manager, AtomOf("_NET_WM_NAME"), AtomOf("UTF8_STRING"));
}

bool EwmhClient::ManagerAnswers() {
    // A new probe for each call, never mapped, so a frame property found on it answers this
    // request and not an earlier one. An unanswered call takes about 200 ms.
    const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    SendToRoot(probe, "_NET_REQUEST_FRAME_EXTENTS", {});
    const bool answered = WaitUntil([&] { return Frame(probe).has_value(); }, std::chrono::milliseconds(200));
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    return answered;
}

Size EwmhClient::ScreenSize() {
    return {DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
}

std::optional<Rect> EwmhClient::WorkArea() {
    const Window root = DefaultRootWindow(display_);
    const std::vector<long> areas = Longs(display_, root, AtomOf("_NET_WORKAREA"), XA_CARDINAL);
    const std::vector<long> current = Longs(display_, root, AtomOf("_NET_CURRENT_DESKTOP"), XA_CARDINAL);
    // Each desktop takes four numbers, so desktop 1 starts at index 4.
    std::size_t at = current.empty() ? 0 : 4 * static_cast<std::size_t>(current[0]);
    // With desktop 1 current but only four numbers published, 4 + 4 exceeds 4 and the first area
    // is used. With none published, the next check returns nullopt.
    if (at + 4 > areas.size()) {
        at = 0;
    }
    if (areas.size() < at + 4) {
        return std::nullopt;
    }
    return Rect{static_cast<int>(areas[at]), static_cast<int>(areas[at + 1]), static_cast<int>(areas[at + 2]),
                static_cast<int>(areas[at + 3])};
}

std::optional<WindowId> EwmhClient::ActiveWindow() {
    const std::vector<long> active = Longs(display_, DefaultRootWindow(display_), AtomOf("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    if (active.empty() || active[0] == 0) {
        return std::nullopt;
    }
    return static_cast<WindowId>(active[0]);
}

// The result may also be 0 (None) or 1 (PointerRoot), which are not windows.
WindowId EwmhClient::FocusedWindow() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return static_cast<WindowId>(focus);
}

std::optional<WindowId> EwmhClient::FindClient(std::string_view title, std::chrono::milliseconds timeout) {
    const ::Atom net_wm_name = AtomOf("_NET_WM_NAME");
    const ::Atom utf8 = AtomOf("UTF8_STRING");
    std::optional<WindowId> found;
    WaitUntil(
        [&] {
            for (const long client : Longs(display_, DefaultRootWindow(display_), AtomOf("_NET_CLIENT_LIST"), XA_WINDOW)) {
                const auto window = static_cast<Window>(client);
                XWindowAttributes attributes{};
                // A listed window may be gone by now: the call then returns 0 and the search goes
                // on. A minimised window is not viewable, so it is passed over.
                if (XGetWindowAttributes(display_, window, &attributes) != 0 &&
                    attributes.map_state == IsViewable && Utf8Property(display_, window, net_wm_name, utf8) == title) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::optional<FrameExtents> EwmhClient::Frame(WindowId window) {
    const std::vector<long> sides = Longs(display_, window, AtomOf("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    // A window without decorations can report four zeros, which is a value and differs from
    // nullopt.
    if (sides.size() != 4) {
        return std::nullopt;
    }
    return FrameExtents{static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
                        static_cast<int>(sides[3])};
}

std::vector<std::string> EwmhClient::States(WindowId window) {
    std::vector<std::string> names;
    for (const long atom : Longs(display_, window, AtomOf("_NET_WM_STATE"), XA_ATOM)) {
        if (char* name = XGetAtomName(display_, static_cast<::Atom>(atom))) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

bool EwmhClient::HasState(WindowId window, std::string_view state) {
    const std::vector<std::string> states = States(window);
    return std::find(states.begin(), states.end(), state) != states.end();
}

bool EwmhClient::Iconic(WindowId window) {
    const ::Atom wm_state = AtomOf("WM_STATE");
    // The property's type is the WM_STATE atom itself, hence the same atom twice. A window without
    // it counts as not iconic.
    const std::vector<long> state = Longs(display_, window, wm_state, wm_state);
    return !state.empty() && state[0] == IconicState;
}

void EwmhClient::SendToRoot(WindowId window, std::string_view type, std::vector<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomOf(type);
    event.xclient.format = 32;
    // The message holds exactly five longs. Shorter lists are filled with zeros, and a longer one
    // would overrun the event in the copy below.
    data.resize(5);
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    // Waits for the server to process the message, not for the manager to act on it.
    XSync(display_, False);
}

void EwmhClient::ChangeState(WindowId window, bool add, std::string_view state, std::string_view second) {
    constexpr long kFromPager = 2;
    SendToRoot(window, "_NET_WM_STATE",
               {add ? 1L : 0L, static_cast<long>(AtomOf(state)),
                second.empty() ? 0L : static_cast<long>(AtomOf(second)), kFromPager});
}

void EwmhClient::Resize(WindowId window, Size size) {
    // No client message here: the server redirects the resize of a managed window to the manager,
    // which decides on it.
    XResizeWindow(display_, window, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    XSync(display_, False);
}

void EwmhClient::Minimise(WindowId window) {
    SendToRoot(window, "WM_CHANGE_STATE", {IconicState});
}

void EwmhClient::CloseRequest(WindowId window) {
    constexpr long kFromPager = 2;
    SendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, kFromPager});
}

void EwmhClient::Activate(WindowId window) {
    constexpr long kFromPager = 2;
    // The source comes before the time here, the reverse of _NET_CLOSE_WINDOW.
    SendToRoot(window, "_NET_ACTIVE_WINDOW", {kFromPager, CurrentTime, 0});
}

}  // namespace e2e
