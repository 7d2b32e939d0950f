// DesktopProbe: Xlib events selected on the root window, startup messages put together from their
// 20-byte pieces, and the window properties a dock and a window manager read.
#include "desktop_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <stdexcept>

namespace e2e {
namespace {

// Upper bound on the constructor's connection attempts, after which it throws.
constexpr std::chrono::seconds kConnectTimeout{5};

// A property read whole: type, item size and items (32-bit items arrive as longs).
struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;
    unsigned long items = 0;
};

// The reply goes through an Xlib-allocated buffer, which is copied into the vector and released on
// both exits, so callers own plain memory. A failed request or an absent property gives nullopt.
std::optional<Property> ReadProperty(Display* display, Window window, const char* name, Atom wanted)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    // The length is in 32-bit units: enough for every icon size up to 512 pixels.
    if (XGetWindowProperty(display, window, atom, 0, 1L << 20, False, wanted, &type, &format, &items, &after, &data) != Success ||
        data == nullptr || type == None) {
        if (data != nullptr)
            XFree(data);
        return std::nullopt;
    }
    // Xlib hands 32-bit items over as longs, so the byte count follows the platform's long: three
    // items of format 32 fill 24 bytes where long has 8. Formats 8 and 16 take 1 and 2 bytes an
    // item.
    const std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    Property property{type, format, std::vector<unsigned char>(data, data + items * itemSize), items};
    XFree(data);
    return property;
}

} // namespace

DesktopProbe::DesktopProbe(const std::string& display)
{
    // The predicate stores each attempt in display_, so a server that is still starting is retried
    // and the last result is what the next line tests.
    WaitUntil([&] { return (display_ = XOpenDisplay(display.c_str())) != nullptr; }, kConnectTimeout);
    if (display_ == nullptr)
        throw std::runtime_error("cannot connect to the X display " + display);
    // Startup messages are sent to the root window with PropertyChangeMask; new windows are
    // reported with SubstructureNotifyMask.
    XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask | SubstructureNotifyMask);
    // The round trip puts the event selection in force before the constructor returns; False keeps
    // events already queued.
    XSync(display_, False);
}

DesktopProbe::~DesktopProbe()
{
    XCloseDisplay(display_);
}

// Drains the queue without blocking: XPending guards XNextEvent, which would otherwise wait for an
// event. Callers run XSync first, so that events the server has already produced are in the queue.
void DesktopProbe::Pump()
{
    const Atom begin = XInternAtom(display_, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display_, "_NET_STARTUP_INFO", False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == CreateNotify) {
            ++created_;
        } else if (event.type == MapNotify) {
            // Entries stay after an unmap, so the set holds the windows mapped at some time since
            // the probe connected.
            mapped_.insert(event.xmap.window);
        } else if (event.type == ClientMessage && event.xclient.format == 8 &&
                   (event.xclient.message_type == begin || event.xclient.message_type == more)) {
            // Keyed by the message's window, so that pieces from two senders that interleave are
            // not mixed. A new begin drops what an unfinished message left behind.
            std::string& text = partial_[event.xclient.window];
            if (event.xclient.message_type == begin)
                text.clear();
            const char* bytes = event.xclient.data.b;
            // A full piece has no nul, hence the bound. A text of 45 characters comes as 20, 20
            // and 5, and the 5 ends it; one of exactly 40 needs a third piece that starts with the
            // nul.
            const std::size_t length = strnlen(bytes, 20);
            text.append(bytes, length);
            if (length < 20) { // the nul ends the message
                messages_.push_back(ParseStartupMessage(text));
                // A copy taken at this point in the event order, so windows mapped later do not
                // appear in it. The erase comes last because text refers into the erased entry.
                messages_.back().mappedBefore = mapped_;
                partial_.erase(event.xclient.window);
            }
        }
    }
}

int DesktopProbe::WindowsCreated()
{
    XSync(display_, False);
    Pump();
    return created_;
}

std::vector<StartupMessage> DesktopProbe::StartupMessages()
{
    XSync(display_, False);
    Pump();
    return messages_;
}

std::optional<StartupMessage> DesktopProbe::WaitForStartupMessage(const std::string& type, std::chrono::milliseconds timeout)
{
    std::optional<StartupMessage> found;
    WaitUntil(
        [&] {
            // Each poll searches the whole history, so a message that came before the call is
            // found too.
            for (const StartupMessage& message : StartupMessages()) {
                if (message.type == type) {
                    found = message;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::optional<std::pair<std::string, std::string>> DesktopProbe::WmClass(WindowId window)
{
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) == 0)
        return std::nullopt;
    std::pair<std::string, std::string> names{hint.res_name != nullptr ? hint.res_name : "",
                                              hint.res_class != nullptr ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

std::vector<IconImage> DesktopProbe::Icons(WindowId window)
{
    std::vector<IconImage> icons;
    const std::optional<Property> property = ReadProperty(display_, window, "_NET_WM_ICON", XA_CARDINAL);
    if (!property || property->format != 32)
        return icons;
    const auto* items = reinterpret_cast<const unsigned long*>(property->bytes.data());
    // Each image is width, height, then its pixels: a 16x16 one takes 2 + 256 items, and the next
    // header is at 258.
    for (std::size_t at = 0; at + 2 <= property->items;) {
        IconImage icon{static_cast<int>(items[at]), static_cast<int>(items[at + 1]), {}};
        at += 2;
        const std::size_t pixels = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
        // Checked before any pixel is read. The loop condition keeps at within items, so the
        // subtraction cannot wrap.
        if (icon.width <= 0 || icon.height <= 0 || pixels > property->items - at)
            throw std::runtime_error("_NET_WM_ICON holds an image that does not fit the property");
        for (std::size_t i = 0; i < pixels; ++i)
            icon.argb.push_back(static_cast<std::uint32_t>(items[at + i]));
        at += pixels;
        icons.push_back(std::move(icon));
    }
    return icons;
}

std::vector<IconImage> DesktopProbe::WaitForIcons(WindowId window, std::chrono::milliseconds timeout)
{
    std::vector<IconImage> icons;
    WaitUntil(
        [&] {
            icons = Icons(window);
            return !icons.empty();
        },
        timeout);
    return icons;
}

std::optional<std::string> DesktopProbe::Utf8Property(WindowId window, const std::string& name)
{
    const std::optional<Property> property =
        ReadProperty(display_, window, name.c_str(), XInternAtom(display_, "UTF8_STRING", False));
    if (!property || property->format != 8)
        return std::nullopt;
    return std::string(property->bytes.begin(), property->bytes.end());
}

StartupMessage ParseStartupMessage(const std::string& text)
{
    StartupMessage message;
    message.text = text;
    const std::size_t colon = text.find(':');
    // Without a colon the type stays empty and just the raw text is kept.
    if (colon == std::string::npos)
        return message;
    message.type = text.substr(0, colon);
    std::size_t at = colon + 1;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const std::size_t equals = text.find('=', at);
        if (equals == std::string::npos)
            break;
        const std::string key = text.substr(at, equals - at);
        std::string value;
        bool quoted = false;
        // Blanks end a value outside quotes. The backslash is tested first, so an escaped quote is
        // added to the value and does not toggle quoting: ID="a \"b\"" gives a "b".
        for (at = equals + 1; at < text.size() && (quoted || text[at] != ' '); ++at) {
            if (text[at] == '\\' && at + 1 < text.size())
                value += text[++at];
            else if (text[at] == '"')
                quoted = !quoted;
            else
                value += text[at];
        }
        // A repeated key keeps its last value.
        message.keys[key] = value;
    }
    return message;
}

} // namespace e2e
