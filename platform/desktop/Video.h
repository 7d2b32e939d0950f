// Which display the game's windows go to, and waiting for what happens on it.
#pragma once

#include <SDL.h>

#include <string>

namespace vcl {

// Starts the video. SDL_VIDEODRIVER, when set, decides: the drivers it names in their order, where
// "wayland" means the game's own Wayland windows. Otherwise a Wayland compositor when one answers
// (WAYLAND_DISPLAY, or wayland-0), else SDL's drivers in SDL's order, X11 first; SDL's offscreen and
// dummy drivers, which show nothing, only when named. Says nothing unless nothing works: then throws
// Exception with one line saying what each display answered.
void StartVideo();
// Stops what StartVideo started; every window must be gone.
void StopVideo();
// "wayland" for the game's own Wayland windows, else the name of SDL's driver; null before the start.
const char* VideoDriverName();

// Handles what the window system has sent, without waiting: SDL events come of it.
void PumpEvents();
// SDL_WaitEventTimeout for the video started: waits up to timeoutMs (-1: for ever) for an event;
// 1 with the event taken from the queue, 0 when none came in time.
int WaitEvent(SDL_Event* event, int timeoutMs);

// For the first window, when Wayland could not make it (`why`): starts the drivers that come after
// Wayland (SDL's X11 first). False when a Wayland window was made before, so that there is nothing
// to fall back from; throws Exception when no other display answers either.
bool FallBackFromWayland(const std::string& why);
// A window was made on Wayland: from now on the game stays there.
void WaylandWindowMade();

} // namespace vcl
