// XClient: Xlib queries, XGetImage read-back and XTest input, with X errors turned into answers.
#include "harness/x_client.h"

#include <bit>
#include <cstdio>
#include <stdexcept>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// Xlib's map-state macro has the name of our method; keep its value under another name.
constexpr int kMapStateViewable = IsViewable;
#undef IsViewable

namespace e2e {
namespace {

// Far below kPatience: a display that does not accept by then is reported as missing.
constexpr std::chrono::seconds kConnectTimeout{5};

// Xlib's default handler ends the process on any error, yet a window can vanish between two
// requests (the game exits, a dialog closes); so errors are recorded and checked instead.
int g_last_error_code = 0;

// Xlib has one error handler for the whole process, so all XClient objects share this code. Xlib
// ignores the returned value.
int RecordError(Display*, XErrorEvent* event) {
    g_last_error_code = event->error_code;
    return 0;
}

// Runs requests and tells whether the server accepted all of them.
template <typename Requests>
bool Accepted(Display* display, Requests requests) {
    // Errors arrive some time after their request. This first sync brings in those of earlier
    // requests, so they are not blamed on this batch; the second waits for the batch's own. Calls
    // must not nest, as the inner one would clear an error the outer had caught. False keeps
    // queued events, which KeyPressesSeen reads later.
    XSync(display, False);
    g_last_error_code = 0;
    requests();
    XSync(display, False);
    return g_last_error_code == 0;
}

std::string Hex(WindowId window) {
    // Ample: "0x", sixteen digits and the final zero take 19 bytes where long has 64 bits.
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// Returns the exception instead of throwing it, so that the throw stands in the caller.
std::runtime_error Gone(WindowId window, const char* what) {
    return std::runtime_error(std::string("cannot read the ") + what + " of window " +
                              Hex(window) + ": it does not exist (any more)");
}

std::string Latin1ToUtf8(const std::string& latin1) {
    std::string utf8;
    for (const char c : latin1) {
        // Plain char may be signed, and a negative value would pass for ASCII in the test below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            // Latin-1 codes are the Unicode code points, so two bytes are enough for the upper
            // half: 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

// Gives nothing when the property is absent or of another type, and callers then turn to WmName. A
// vanished window looks the same from here, which is why Title and EveryWindow wrap the call in
// Accepted.
std::optional<std::string> NetWmName(Display* display, Window window) {
    const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> name;
    // The length counts units of 32 bits, so up to 256 KiB of title are read. Success only means
    // that the request went through; type and format tell whether there was a UTF-8 text.
    if (XGetWindowProperty(display, window, net_wm_name, 0, 65536, False, utf8_string, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && type == utf8_string && format == 8) {
        name.emplace(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return name;
}

// The older title property, brought to UTF-8 by its encoding: Latin-1 is converted here, UTF-8 is
// taken as it is, and anything else goes through Xlib.
std::optional<std::string> WmName(Display* display, Window window) {
    XTextProperty property{};
    if (XGetWMName(display, window, &property) == 0 || property.value == nullptr) {
        return std::nullopt;
    }
    std::string name(reinterpret_cast<const char*>(property.value), property.nitems);
    if (property.encoding == XA_STRING) {
        name = Latin1ToUtf8(name);
    } else if (property.encoding != XInternAtom(display, "UTF8_STRING", False)) {
        char** list = nullptr;
        int count = 0;
        // Anything but Success, including a text with characters that could not be converted,
        // leaves the raw bytes as the name.
        if (Xutf8TextPropertyToTextList(display, &property, &list, &count) == Success &&
            count > 0) {
            name = list[0];
        }
        if (list != nullptr) {
            XFreeStringList(list);
        }
    }
    XFree(property.value);
    return name;
}

// Xlib lists children from the bottom of the stack to the top. A window that has gone, or has no
// children, gives an empty list.
std::vector<Window> ChildrenOf(Display* display, Window window) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, window, &root_return, &parent, &children, &count) != 0) {
        windows.assign(children, children + count);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return windows;
}

// Direct children of the root only: where a window manager puts windows into frames, this lists
// the frames and not the windows inside.
std::vector<Window> RootChildren(Display* display) {
    return ChildrenOf(display, DefaultRootWindow(display));
}

// Scales the bits of one channel, as the visual's mask places them, to 0..255.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
    // Without this a zero mask would give a shift as wide as the type and a division by zero
    // below.
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    // Wide channels keep their top 8 bits, so 10 bits lose the lowest two. Narrow ones are
    // stretched so that full stays full: in a 6-bit channel 63 becomes 255 and 32 becomes 32 * 255
    // / 63 = 129.
    if (bits >= 8) {
        return static_cast<std::uint8_t>(value >> (bits - 8));
    }
    return static_cast<std::uint8_t>(value * 255 / ((1UL << bits) - 1));
}

RGB ColourOf(const XImage& image, unsigned long pixel) {
    return RGB{Channel(pixel, image.red_mask), Channel(pixel, image.green_mask),
               Channel(pixel, image.blue_mask)};
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << size.width << " x " << size.height;
}

std::ostream& operator<<(std::ostream& out, const Point& point) {
    return out << "(" << point.x << ", " << point.y << ")";
}

// Installs the error handler before the first request, then connects and makes sure of XTEST, on
// which all pointer and key input rests. The handler holds for the whole process and stays after
// the object is gone.
XClient::XClient(const std::string& display) {
    XSetErrorHandler(RecordError);
    // Xvfb reports its display number once it listens; the retry only covers a slow first accept.
    WaitUntil(
        [&] {
            display_ = XOpenDisplay(display.c_str());
            return display_ != nullptr;
        },
        kConnectTimeout);
    if (display_ == nullptr) {
        throw std::runtime_error("cannot connect to the X display " + display);
    }
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(display_, &event_base, &error_base, &major, &minor) == 0) {
        // The destructor does not run when the constructor throws, so the connection is closed
        // here.
        XCloseDisplay(display_);
        throw std::runtime_error("the X display " + display + " has no XTEST extension");
    }
}

XClient::~XClient() {
    XCloseDisplay(display_);
}

WindowId XClient::Root() const {
    return DefaultRootWindow(display_);
}

// Polls until a viewable window bears the title in either property, and gives nothing on timeout.
// A window that goes away during a pass merely fails to match, since RecordError swallows the
// error.
std::optional<WindowId> XClient::FindWindow(std::string_view title,
                                            std::chrono::milliseconds timeout) {
    std::optional<WindowId> found;
    WaitUntil(
        [&] {
            for (const Window window : RootChildren(display_)) {
                // A missing name is an empty optional, which equals no title, not even an empty
                // one. With several matches the lowest in the stack wins.
                if (IsViewable(window) && (NetWmName(display_, window) == title ||
                                           WmName(display_, window) == title)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

// Unlike FindWindow this takes one look without waiting, and lists unmapped windows too, with
// their flag false.
std::vector<WindowInfo> XClient::TopLevelWindows() {
    std::vector<WindowInfo> windows;
    for (const Window window : RootChildren(display_)) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, window, &attributes) == 0) {
            continue;
        }
        // A menu that closes as it is listed is not there any more.
        try {
            windows.push_back({window, Title(window), attributes.map_state == kMapStateViewable});
        } catch (const std::runtime_error&) {
        }
    }
    return windows;
}

std::vector<WindowInfo> XClient::EveryWindow() {
    std::vector<WindowInfo> windows;
    // A stack of windows still to visit, so deep trees need no recursion. The root itself is not
    // listed.
    std::vector<Window> todo = RootChildren(display_);
    while (!todo.empty()) {
        const Window window = todo.back();
        todo.pop_back();
        XWindowAttributes attributes{};
        // Stays empty for a window without a title, which is then left out; Title would turn that
        // into an empty string.
        std::optional<std::string> title;
        // A window may go away while the tree is walked: it is left out.
        if (Accepted(display_, [&] {
                if (XGetWindowAttributes(display_, window, &attributes) != 0) {
                    title = NetWmName(display_, window);
                    if (!title) {
                        title = WmName(display_, window);
                    }
                }
            }) &&
            title) {
            windows.push_back({window, *title, attributes.map_state == kMapStateViewable});
        }
        // Done for untitled windows as well, since titled ones may sit inside them. For a vanished
        // window the list is empty and the walk goes on.
        const std::vector<Window> children = ChildrenOf(display_, window);
        todo.insert(todo.end(), children.begin(), children.end());
    }
    return windows;
}

// An untitled window gives an empty string; only one that the server no longer knows throws.
std::string XClient::Title(WindowId window) {
    std::optional<std::string> title;
    if (!Accepted(display_, [&] {
            title = NetWmName(display_, window);
            if (!title) {
                title = WmName(display_, window);
            }
        })) {
        throw Gone(window, "title");
    }
    return title.value_or("");
}

Size XClient::ClientSize(WindowId window) {
    XWindowAttributes attributes{};
    // The call waits for the server's answer and returns 0 when it failed, so Accepted is not
    // needed here.
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        throw Gone(window, "size");
    }
    return {attributes.width, attributes.height};
}

// Translates the window's own (0, 0) to root coordinates, which takes in any parents between it
// and the root.
Point XClient::RootPosition(WindowId window) {
    Point position;
    Window child = 0;
    if (!Accepted(display_, [&] {
            XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0,
                                  &position.x, &position.y, &child);
        })) {
        throw Gone(window, "position");
    }
    return position;
}

// False for a window that has gone, and for a mapped one whose parent is unmapped.
bool XClient::IsViewable(WindowId window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == kMapStateViewable;
}

Image XClient::Screenshot(WindowId window) {
    Size size = ClientSize(window);
    XImage* image = nullptr;
    // A window that shrinks between reading its size and its pixels refuses the larger rectangle:
    // read again at the size it has now.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Accepted(display_, [&] {
            image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
        });
        // Say 800 x 600 was read and the window shrank to 640 x 480: the read is refused, the
        // sizes differ, and the next attempt asks for 640 x 480. A refusal at an unchanged size
        // has another cause, so the loop ends and the error below is thrown.
        const Size now = image == nullptr ? ClientSize(window) : size;
        if (now == size) {
            break;
        }
        size = now;
    }
    if (image == nullptr) {
        throw std::runtime_error("cannot read the pixels of window " + Hex(window) +
                                 ": it must be viewable and wholly on the screen");
    }
    Image shot;
    shot.width = size.width;
    shot.height = size.height;
    // Pixels are stored row by row from the top left, so (x, y) is at y * width + x.
    shot.pixels.reserve(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            shot.pixels.push_back(ColourOf(*image, XGetPixel(image, x, y)));
        }
    }
    XDestroyImage(image);
    return shot;
}

RGB XClient::Pixel(WindowId window, int x, int y) {
    XImage* image = nullptr;
    Accepted(display_, [&] { image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap); });
    if (image == nullptr) {
        throw std::runtime_error("cannot read pixel (" + std::to_string(x) + ", " +
                                 std::to_string(y) + ") of window " + Hex(window) +
                                 ": it must be viewable and the pixel inside it on the screen");
    }
    // The image holds just the one pixel asked for, so it is at (0, 0) whatever x and y were.
    const RGB colour = ColourOf(*image, XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return colour;
}

bool XClient::WaitForPixel(WindowId window, int x, int y, RGB colour,
                           std::chrono::milliseconds timeout) {
    // The order matters: Pixel throws for a window that is not viewable, while here that should
    // only mean waiting on. A point outside the window or off the screen still throws out of the
    // wait.
    return WaitUntil([&] { return IsViewable(window) && Pixel(window, x, y) == colour; },
                     timeout);
}

// XTest moves the pointer in root coordinates: for a window at (100, 50), the point (10, 20)
// becomes (110, 70). Throws when the window has gone.
void XClient::Move(WindowId window, int x, int y) {
    const Point origin = RootPosition(window);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), origin.x + x, origin.y + y,
                         CurrentTime);
    Sync();
}

void XClient::Press(WindowId window, int x, int y, Button button) {
    // A button event carries no target and goes to whatever lies under the pointer, so the motion
    // must come first. If Move throws, nothing has been pressed.
    Move(window, x, y);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    Sync();
}

void XClient::Release(WindowId window, int x, int y, Button button) {
    // The press may have closed the window (a dialog's OK acts on press, a game exits); the
    // button must still come up, where the pointer is, or the server would keep it held.
    Point origin;
    Window child = 0;
    // Move would throw for a vanished window and leave the button down, so its steps are done
    // here, where a failed translation only skips the motion.
    if (Accepted(display_, [&] {
            XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0,
                                  &origin.x, &origin.y, &child);
        })) {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), origin.x + x, origin.y + y,
                             CurrentTime);
    }
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    Sync();
}

void XClient::Click(WindowId window, int x, int y, Button button) {
    Press(window, x, y, button);
    Release(window, x, y, button);
}

// Keys sent through XTest go to the window with the focus, so this belongs before Key, KeyCombo
// and KeyDown. The server refuses a window that is not viewable, which Accepted turns into the
// exception.
void XClient::Focus(WindowId window) {
    if (!Accepted(display_, [&] {
            XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
        })) {
        throw std::runtime_error("cannot focus window " + Hex(window) +
                                 ": it must exist and be viewable");
    }
}

void XClient::Key(std::string_view keysym) {
    KeyCombo({keysym});
}

void XClient::KeyCombo(std::initializer_list<std::string_view> keysyms) {
    // Every name is resolved before the first press, so a bad one leaves no key held down.
    std::vector<unsigned> codes;
    for (const std::string_view keysym : keysyms) {
        codes.push_back(KeyCodeOf(keysym));
    }
    for (const unsigned code : codes) {
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    }
    // Released in reverse, as a hand would: Control_L and s go down in that order, then s comes up
    // before Control_L, so the modifier holds for the whole stroke.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    }
    Sync();
}

// The server keeps the key down until KeyUp is called with the same name.
void XClient::KeyDown(std::string_view keysym) {
    XTestFakeKeyEvent(display_, KeyCodeOf(keysym), True, CurrentTime);
    Sync();
}

void XClient::KeyUp(std::string_view keysym) {
    XTestFakeKeyEvent(display_, KeyCodeOf(keysym), False, CurrentTime);
    Sync();
}

// A setting of the server, not of this connection, so it applies to the other clients of the
// display too. The counts are passed as unsigned; a negative one would become huge.
void XClient::SetKeyRepeat(std::chrono::milliseconds delay, std::chrono::milliseconds interval) {
    if (!XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, static_cast<unsigned>(delay.count()),
                              static_cast<unsigned>(interval.count()))) {
        throw std::runtime_error("the X server did not take the key repeat rate");
    }
    Sync();
}

// Groups count from 0, so 1 picks the second layout. The lock lasts until another group is locked.
void XClient::LockKeyboardGroup(unsigned group) {
    if (!XkbLockGroup(display_, XkbUseCoreKbd, group)) {
        throw std::runtime_error("the X server did not switch the keyboard group");
    }
    Sync();
}

// Event selection is kept per client, so this does not disturb what the window's owner listens
// for. One window is watched at a time, and a successful call starts the count afresh.
void XClient::WatchKeys(WindowId window) {
    if (!Accepted(display_, [&] { XSelectInput(display_, window, KeyPressMask); })) {
        throw std::runtime_error("cannot watch the keys of window " + Hex(window));
    }
    watched_ = window;
    pressed_.clear();
}

int XClient::KeyPressesSeen(std::string_view keysym) {
    const unsigned code = KeyCodeOf(keysym);
    // The round trip brings presses already sent by the server into the local queue, where the
    // loop below finds them.
    Sync();
    XEvent event{};
    while (watched_ != 0 && XCheckTypedWindowEvent(display_, watched_, KeyPress, &event)) {
        // Reading takes the event off the queue, so presses of all keys are kept; otherwise asking
        // about one key would lose the count of another.
        pressed_.push_back(event.xkey.keycode);
    }
    int count = 0;
    for (const unsigned seen : pressed_) {
        // Key codes are compared, so two names for the same key share one count.
        count += seen == code;
    }
    return count;
}

// Sends the message a window manager would send for its close button. The window is only asked:
// its program decides whether and when to close, so a caller has to wait for the effect.
void XClient::Close(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window.
    if (!Accepted(display_, [&] { XSendEvent(display_, window, False, NoEventMask, &event); })) {
        throw std::runtime_error("cannot ask window " + Hex(window) +
                                 " to close: it does not exist (any more)");
    }
}

// A name X does not know is a mistake in the call and gives invalid_argument; a known one without
// a key on the present keyboard map gives runtime_error.
unsigned XClient::KeyCodeOf(std::string_view keysym) {
    const KeySym symbol = XStringToKeysym(std::string(keysym).c_str());
    if (symbol == NoSymbol) {
        throw std::invalid_argument("no X keysym is named \"" + std::string(keysym) + "\"");
    }
    // The answer is a key, not a character: on a usual layout "A" and "a" give the same code, so a
    // capital needs Shift_L in a KeyCombo.
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    if (code == 0) {
        throw std::runtime_error("the X keyboard map has no key for \"" + std::string(keysym) +
                                 "\"");
    }
    return code;
}

// Returns once the server has processed the requests sent so far, which does not mean that the
// program under test has reacted to them.
void XClient::Sync() {
    XSync(display_, False);
}

}  // namespace e2e
