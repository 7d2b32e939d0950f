// The desktop's integer scale: how many device pixels one designed pixel takes on screen.
#pragma once

#include <SDL.h>

#include <optional>

namespace vcl {

class TNativeWindow;

inline constexpr int kMaxScale = 3;

// Where a window must fit: the room's size in pixels, the frame drawn around the client area (both
// sides together), and what a message calls the room.
struct TDesktopRoom {
    SDL_Point Size{0, 0};
    SDL_Point Frame{0, 0};
    const char* Name = "the screen";
};

// The factor every window is drawn at, worked out once, for the first window shown (`window`,
// whose client area is `designed` pixels at scale 1). VUSK_SCALE when it is 1, 2 or 3: the player's
// word, kept even when the window does not fit, which one line on standard error then says (any
// other value is reported in one line and ignored). Else the scale the desktop asks for (X11:
// GDK_SCALE, then Xft.dpi from the X resources; Wayland: the output's scale; else 1), lowered to the
// largest at which the window fits the room the desktop gives it (the work area on X11, the output on
// Wayland); at least 1.
int DesktopScale(TNativeWindow& window, SDL_Point designed);

// The factor worked out so far: 1 until the first window has been asked about.
int DesktopScaleSoFar();

// The largest scale from 1 to `wanted` at which a client area of `designed` pixels at scale 1, with
// a frame of `frame` pixels (both sides together) around it, fits in `room`; 1 when none does.
int FittingScale(int wanted, SDL_Point designed, SDL_Point frame, SDL_Point room);

// VUSK_SCALE's and GDK_SCALE's accepted values: "1", "2" or "3"; nothing for anything else.
std::optional<int> ParseScale(const char* text);

// The factor a font resolution asks for: 96 dpi a step, half a step rounding up, 1 to kMaxScale.
int ScaleForDpi(double dpi);

// What an X11 desktop asks for: GDK_SCALE, else Xft.dpi from the window's display; 1 when neither
// says, or when the window is not on X11.
int ScaleAskedByX11(SDL_Window* window);

} // namespace vcl
