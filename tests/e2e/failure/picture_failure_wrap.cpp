// Linked into a vusk by --wrap: the first cell-sized bitmap asked for after the window first shows
// cannot be had, as when memory runs out.
#include <SDL.h>

namespace {

bool Shown = false;
bool Failed = false;
constexpr int kCellWidthPx = 106, kCellHeightPx = 120;

} // namespace

extern "C" SDL_Surface* __real_SDL_CreateRGBSurfaceWithFormat(Uint32, int, int, int, Uint32);
extern "C" int __real_SDL_UpdateWindowSurface(SDL_Window*);

extern "C" SDL_Surface* __wrap_SDL_CreateRGBSurfaceWithFormat(Uint32 flags, int width, int height, int depth,
                                                             Uint32 format)
{
    if (Shown && !Failed && width == kCellWidthPx && height == kCellHeightPx) {
        Failed = true;
        SDL_SetError("no memory left for cell pictures");
        return nullptr;
    }
    return __real_SDL_CreateRGBSurfaceWithFormat(flags, width, height, depth, format);
}

extern "C" int __wrap_SDL_UpdateWindowSurface(SDL_Window* window)
{
    Shown = true;
    return __real_SDL_UpdateWindowSurface(window);
}
