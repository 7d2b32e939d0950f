// Which of SDL's video drivers are worth asking for a display.
#pragma once

#include <string>

namespace vcl {

// False when libwayland has nowhere to look for a compositor (no WAYLAND_SOCKET, no absolute
// WAYLAND_DISPLAY and no absolute XDG_RUNTIME_DIR): asked all the same, it prints a line of its own
// before failing.
bool WaylandCanBeAsked();

// SDL's video drivers in SDL's own order but `leftOut`, as a list for SDL_VIDEODRIVER.
std::string SdlDriversWithout(const std::string& leftOut);

} // namespace vcl
