// In-process test support: SDL's offscreen video and dummy audio, input pushed to a form, and the
// pixels it presented.
#pragma once

#include "Forms.h"

#include <SDL.h>

#include <cstdint>

namespace support {

// Selects the offscreen video and dummy audio drivers and initialises the application, once per
// process. The title is the game's, so boxes carry their real caption.
void StartApplication();

// Presses and releases `sdlButton` at client point (x, y) of `form`, then handles what it caused.
void Click(vcl::TForm& form, int x, int y, Uint8 sdlButton = SDL_BUTTON_LEFT);

// Queues one mouse event (SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP or SDL_MOUSEMOTION) for `form`.
void QueueMouse(vcl::TForm& form, Uint32 type, int x, int y, Uint8 sdlButton = SDL_BUTTON_LEFT);

// Queues a press and release without handling them (for input that arrives while a handler runs).
void QueueClick(vcl::TForm& form, int x, int y, Uint8 sdlButton = SDL_BUTTON_LEFT);

// Queues a key press and release for the window with that id (0: the form's own window).
void QueueKey(Uint32 windowId, SDL_Keycode key, Uint16 mods = KMOD_NONE);

// Handles everything waiting, paints what is due, and returns.
void Settle();

// The colour presented at client point (x, y) of `form`'s window, as 0xRRGGBB.
std::uint32_t PixelAt(vcl::TForm& form, int x, int y);

} // namespace support
