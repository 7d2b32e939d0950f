// Making a form's window on the display the video started on, with the fall back from Wayland to X11.
#include "NativeWindow.h"
#include "Exception.h"
#include "SdlWindow.h"
#include "Video.h"
#include "WaylandDisplay.h"
#include "WaylandWindow.h"

namespace vcl {

std::unique_ptr<TNativeWindow> TNativeWindow::Create(const std::string& title, int clientWidth, int clientHeight,
                                                     bool dialogFrame)
{
    if (TWaylandDisplay::Current() != nullptr) {
        try {
            auto window = std::make_unique<TWaylandWindow>(title, clientWidth, clientHeight);
            WaylandWindowMade();
            return window;
        } catch (const EOutOfResources& e) {
            // The compositor answered but makes no window: X11 (Xwayland, as a rule) shows it instead.
            if (!FallBackFromWayland(e.what()))
                throw;
        }
    }
    return std::make_unique<TSdlWindow>(title, clientWidth, clientHeight, dialogFrame);
}

void TNativeWindow::NoSurface(const std::string& title, std::string reason) const
{
    throw EOutOfResources("couldn't get a surface to paint the window \"" + title + "\" on: " + reason);
}

} // namespace vcl
