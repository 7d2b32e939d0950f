// The window's identity on the desktop: class names for SDL, _NET_WM_ICON, and the X startup notification.
#include "WindowIdentity.h"
#include "Bytes.h"
#include "Icon.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace vcl {
namespace {

// The launch that started us, until the first window is mapped; empty when no launcher asked.
std::string PendingStartupId;
std::string ApplicationId;

// A startup notification message carries at most this many bytes per client message.
constexpr std::size_t kStartupChunkBytes = 20;
// The icon property is written this many 32-bit items at a time (32 KiB as longs).
constexpr std::size_t kIconPieceItems = 4096;

std::optional<SDL_SysWMinfo> X11Info(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return info;
}

// A value of a startup notification message, quoted so that blanks, quotes and backslashes survive.
std::string Quoted(const std::string& value)
{
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Broadcasts one message to the root window as the startup notification protocol frames it: the
// message window identifies it, the first 20 bytes go as _NET_STARTUP_INFO_BEGIN, the rest as
// _NET_STARTUP_INFO, and the terminating nul ends it.
void BroadcastStartupMessage(Display* display, Window root, const std::string& message)
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window messenger = XCreateWindow(display, root, -100, -100, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                           CWOverrideRedirect, &attributes);
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    const std::size_t total = message.size() + 1;
    for (std::size_t sent = 0; sent < total; sent += kStartupChunkBytes) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = messenger;
        event.xclient.message_type = sent == 0 ? begin : more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, message.c_str() + sent, std::min(kStartupChunkBytes, total - sent));
        XSendEvent(display, root, False, PropertyChangeMask, &event);
    }
    XDestroyWindow(display, messenger);
    XFlush(display);
}

} // namespace

void SetDesktopIdentity(const std::string& applicationId)
{
    // SDL names its windows from this when the video starts, our Wayland windows from the id kept
    // here; the id must match the desktop entry for docks to group the window under it, so a stray
    // value inherited from elsewhere gives way.
    setenv("SDL_VIDEO_X11_WMCLASS", applicationId.c_str(), 1);
    ApplicationId = applicationId;
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id != nullptr)
        PendingStartupId = id;
    unsetenv("DESKTOP_STARTUP_ID");
}

const std::string& DesktopApplicationId()
{
    return ApplicationId;
}

void MarkStartupWindow(SDL_Window* window)
{
    if (PendingStartupId.empty())
        return;
    if (const std::optional<SDL_SysWMinfo> info = X11Info(window)) {
        Display* display = info->info.x11.display;
        XChangeProperty(display, info->info.x11.window, XInternAtom(display, "_NET_STARTUP_ID", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(PendingStartupId.data()),
                        static_cast<int>(PendingStartupId.size()));
    }
}

void CompleteStartup(SDL_Window* window)
{
    if (PendingStartupId.empty())
        return;
    if (const std::optional<SDL_SysWMinfo> info = X11Info(window)) {
        Display* display = info->info.x11.display;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, info->info.x11.window, &attributes) != 0)
            BroadcastStartupMessage(display, attributes.root, "remove: ID=" + Quoted(PendingStartupId));
    }
    PendingStartupId.clear();
}

bool SetWindowIcons(SDL_Window* window, const void* ico, std::size_t size)
{
    const std::optional<SDL_SysWMinfo> info = X11Info(window);
    if (!info)
        return false;
    const std::vector<TIconPicture> pictures = IconPictures(ico, size);
    Display* display = info->info.x11.display;
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    // Width, height, then the ARGB pixels row by row, for each picture; Xlib takes 32-bit items as
    // longs. Read from the icon image where it lies and written in pieces appended to the property,
    // so that no copy of the pictures (700 KiB as longs) is ever held; the window may be mapped
    // already, so the server is held meanwhile: no dock reads a partial list.
    std::vector<unsigned long> piece;
    piece.reserve(kIconPieceItems);
    int mode = PropModeReplace;
    auto send = [&] {
        XChangeProperty(display, info->info.x11.window, property, XA_CARDINAL, 32, mode,
                        reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size()));
        mode = PropModeAppend;
        piece.clear();
    };
    auto add = [&](unsigned long item) {
        piece.push_back(item);
        if (piece.size() == kIconPieceItems)
            send();
    };
    XGrabServer(display);
    for (const TIconPicture& picture : pictures) {
        const auto side = static_cast<std::size_t>(picture.side);
        add(side);
        add(side);
        for (std::size_t y = 0; y < side; ++y) {
            const unsigned char* row = picture.bottomRow + 4 * side * (side - 1 - y); // rows bottom first
            for (std::size_t x = 0; x < side; ++x)
                add(ReadLe32(row + 4 * x));
        }
    }
    if (!piece.empty())
        send();
    XUngrabServer(display);
    XFlush(display);
    return mode == PropModeAppend;
}

} // namespace vcl
