// The desktop's scale: the player's VUSK_SCALE, what the desktop asks for, and the largest that fits.
#include "Scale.h"
#include "NativeWindow.h"

#include <SDL_syswm.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vcl {
namespace {

// Works out one integer drawing scale and keeps it in TheScale. The first call of DesktopScale
// runs Detect, which takes a valid VUSK_SCALE as it stands, or else asks the window for the
// desktop's scale and lowers it through FittingScale. An SDL window on X11 answers through
// ScaleAskedByX11, which tries GDK_SCALE before Xft.dpi. Later calls return the stored number,
// whatever window they pass.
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
        // The value's text belongs to the database, so it is parsed before XrmDestroyDatabase. A
        // leading number is enough; text without one, infinity and NaN leave dpi empty.
        const double parsed = std::strtod(value.addr, &end);
        if (end != value.addr && std::isfinite(parsed))
            dpi = parsed;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

bool Fits(int scale, SDL_Point designed, SDL_Point frame, SDL_Point room)
{
    return static_cast<long long>(scale) * designed.x + frame.x <= room.x &&
           static_cast<long long>(scale) * designed.y + frame.y <= room.y;
}

int Detect(TNativeWindow& window, SDL_Point designed)
{
    const char* asked = std::getenv("VUSK_SCALE");
    const bool given = asked != nullptr && *asked != '\0';
    const std::optional<int> player = given ? ParseScale(asked) : std::nullopt;
    if (player) {
        if (*player > 1) {
            const TDesktopRoom room = window.Room();
            if (room.Size.x > 0 && !Fits(*player, designed, room.Frame, room.Size))
                std::fprintf(stderr,
                             "vusk: at VUSK_SCALE=%d the window (%d x %d with its frame) does not fit %s "
                             "(%d x %d); keeping the scale asked for\n",
                             *player, *player * designed.x + room.Frame.x, *player * designed.y + room.Frame.y,
                             room.Name, room.Size.x, room.Size.y);
        }
        return *player;
    }
    int scale = window.AskedScale();
    if (scale > 1) {
        const TDesktopRoom room = window.Room();
        if (room.Size.x > 0)
            scale = FittingScale(scale, designed, room.Frame, room.Size);
    }
    // A valid value has returned above, so `given` here means a rejected one. An empty variable
    // counts as unset and is not reported.
    if (given)
        std::fprintf(stderr, "vusk: VUSK_SCALE must be 1, 2 or 3, not \"%s\"; using the desktop's scale, %d\n",
                     asked, scale);
    return scale;
}

int TheScale = 0; // 0 until worked out

} // namespace

int FittingScale(int wanted, SDL_Point designed, SDL_Point frame, SDL_Point room)
{
    // With 640 x 480 designed, a 10 x 30 frame and a 1920 x 1080 room, 3 needs 1930 pixels across
    // and fails, while 2 needs 1290 x 990 and is returned. Scale 1 is returned unchecked.
    for (int scale = wanted; scale > 1; --scale)
        if (Fits(scale, designed, frame, room))
            return scale;
    return 1;
}

std::optional<int> ParseScale(const char* text)
{
    // The order matters: an empty string fails on text[0], so text[1] is read only when it exists.
    if (text == nullptr || text[0] < '1' || text[0] > '0' + kMaxScale || text[1] != '\0')
        return std::nullopt;
    return text[0] - '0';
}

int ScaleForDpi(double dpi)
{
    // Written as a negation so that NaN ends here too.
    if (!(dpi > 0))
        return 1;
    // 143 dpi gives 1 and 144 gives 2. The limits are applied while the value is still a double,
    // so a huge one is not cast to int.
    const double steps = std::floor(dpi / kDesignedDpi + 0.5);
    return steps < 1 ? 1 : steps > kMaxScale ? kMaxScale : static_cast<int>(steps);
}

int ScaleAskedByX11(SDL_Window* window)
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

int DesktopScale(TNativeWindow& window, SDL_Point designed)
{
    if (TheScale == 0)
        TheScale = Detect(window, designed);
    return TheScale;
}

int DesktopScaleSoFar()
{
    return TheScale == 0 ? 1 : TheScale;
}

} // namespace vcl
