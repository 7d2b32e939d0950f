// What a top-level window agrees with the desktop's window manager: frame hints, the frame's extents,
// the work area, placement and the states the manager may force on it. X11 through EWMH, ICCCM and
// Motif hints; elsewhere what SDL offers.
#pragma once

#include <SDL.h>

#include <functional>
#include <optional>

namespace vcl {

// The frame drawn around a client area, in pixels on each side.
struct TFrameExtents {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
};

namespace wm {

// Asks for a caption and a border without buttons; moving, minimising and closing stay allowed,
// resizing and maximising do not.
void AskForDialogFrame(SDL_Window* window);
// Before the window is first mapped: asks the window manager which frame it will draw and waits a
// short while for the answer; nullopt when no window manager answers.
std::optional<TFrameExtents> RequestFrameExtents(SDL_Window* window);
// The usable part of the window's display on the current desktop (without panels and docks).
SDL_Rect WorkArea(SDL_Window* window);
// Puts the frame's top-left corner at (x, y), `frame` being the frame assumed around the client
// area; where nothing draws a frame the client area goes to (x + frame.Left, y + frame.Top).
void PlaceFrame(SDL_Window* window, int x, int y, const TFrameExtents& frame);
// Takes back a maximised or full-screen state that was put on the window from outside; true when
// there was one to take back.
bool UndoForcedState(SDL_Window* window);
// Watches what the window manager (when one runs) does to the window: UndoForcedState runs as soon
// as it changes the window's state, and `frameChanged` gets the frame's extents whenever it
// publishes them.
void Watch(SDL_Window* window, std::function<void(const TFrameExtents&)> frameChanged);
// Stops watching the window before it is destroyed.
void Forget(SDL_Window* window);

} // namespace wm
} // namespace vcl
