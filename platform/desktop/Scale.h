// The desktop's integer scale: how many device pixels one designed pixel takes on screen.
#pragma once

#include <SDL.h>

#include <optional>

namespace vcl {

inline constexpr int kMaxScale = 3;

// The factor every window is drawn at, worked out once, at the first window shown: VUSK_SCALE when
// it is 1, 2 or 3 (any other value is reported in one line on standard error and ignored); else on
// X11 GDK_SCALE, then Xft.dpi from the X resources; on Wayland the output's scale; else 1.
int DesktopScale(SDL_Window* window);

// The factor worked out so far: 1 until the first window has been asked about.
int DesktopScaleSoFar();

// VUSK_SCALE's and GDK_SCALE's accepted values: "1", "2" or "3"; nothing for anything else.
std::optional<int> ParseScale(const char* text);

// The factor a font resolution asks for: 96 dpi a step, half a step rounding up, 1 to kMaxScale.
int ScaleForDpi(double dpi);

} // namespace vcl
