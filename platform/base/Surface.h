// SurfacePtr: the owner of an SDL surface, the one pixel store every wing hands around.
#pragma once

#include <SDL.h>

#include <memory>

namespace vcl {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The pixel format every bitmap is kept in: the one X11 windows use, so blits are plain copies.
inline constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_RGB888;

} // namespace vcl
