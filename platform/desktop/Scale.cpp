// The desktop's scale: the override, X11's GDK_SCALE and Xft.dpi, Wayland's output scale.
#include "Scale.h"

#include <SDL_syswm.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vcl {
namespace {

constexpr double kDesignedDpi = 96.0;

// Xft.dpi as the X resource database holds it; Xlib read the database when the display was opened,
// so this costs no round trip to the server.
std::optional<double> XftDpi(Display* display)
{
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr)
        return std::nullopt;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr)
        return std::nullopt;
    std::optional<double> dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        char* end = nullptr;
        const double parsed = std::strtod(value.addr, &end);
        if (end != value.addr && std::isfinite(parsed))
            dpi = parsed;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

int X11Scale(SDL_Window* window)
{
    if (const std::optional<int> gdk = ParseScale(std::getenv("GDK_SCALE")))
        return *gdk;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 1;
    const std::optional<double> dpi = XftDpi(info.info.x11.display);
    return dpi ? ScaleForDpi(*dpi) : 1;
}

// SDL's Wayland driver reports the desktop mode in the compositor's logical pixels and lists the
// output's own mode, in device pixels, first: their ratio is the output's scale. A window made
// without SDL_WINDOW_ALLOW_HIGHDPI is enlarged by the compositor itself, so it is drawn at 1.
int WaylandScale(SDL_Window* window)
{
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_ALLOW_HIGHDPI) == 0)
        return 1;
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    SDL_DisplayMode desktop{}, native{};
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0 || SDL_GetDisplayMode(display, 0, &native) != 0 ||
        desktop.w <= 0)
        return 1;
    return ScaleForDpi(kDesignedDpi * native.w / desktop.w);
}

int Detect(SDL_Window* window)
{
    const char* asked = std::getenv("VUSK_SCALE");
    if (asked != nullptr && *asked != '\0') {
        if (const std::optional<int> scale = ParseScale(asked))
            return *scale;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    int scale = 1;
    if (driver != nullptr && std::strcmp(driver, "x11") == 0)
        scale = X11Scale(window);
    else if (driver != nullptr && std::strcmp(driver, "wayland") == 0)
        scale = WaylandScale(window);
    if (asked != nullptr && *asked != '\0')
        std::fprintf(stderr, "vusk: VUSK_SCALE must be 1, 2 or 3, not \"%s\"; using the desktop's scale, %d\n",
                     asked, scale);
    return scale;
}

} // namespace

std::optional<int> ParseScale(const char* text)
{
    if (text == nullptr || text[0] < '1' || text[0] > '0' + kMaxScale || text[1] != '\0')
        return std::nullopt;
    return text[0] - '0';
}

int ScaleForDpi(double dpi)
{
    if (!(dpi > 0))
        return 1;
    const double steps = std::floor(dpi / kDesignedDpi + 0.5);
    return steps < 1 ? 1 : steps > kMaxScale ? kMaxScale : static_cast<int>(steps);
}

namespace {
int TheScale = 0; // 0 until worked out
} // namespace

int DesktopScale(SDL_Window* window)
{
    if (TheScale == 0)
        TheScale = Detect(window);
    return TheScale;
}

int DesktopScaleSoFar()
{
    return TheScale == 0 ? 1 : TheScale;
}

} // namespace vcl
