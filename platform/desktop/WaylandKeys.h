// SDL's names for the keys a Wayland compositor reports: scancodes from evdev codes, key codes from
// the layout.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace vcl {

// The scancode of a key by its Linux evdev code (what wl_keyboard.key carries); SDL_SCANCODE_UNKNOWN
// for a key the table does not know.
SDL_Scancode ScancodeOfEvdev(std::uint32_t code);

// The key code SDL gives that key: for a key that types, the character the layout puts on it
// unshifted (`unshifted`, a keysym of its first level, 0 when none); for any other key, or one whose
// character is not printable, the US key's code, as SDL's own drivers do.
SDL_Keycode KeycodeOf(SDL_Scancode scancode, std::uint32_t unshifted);

// The modifier a key is, KMOD_NONE for any other key.
SDL_Keymod ModifierOf(SDL_Scancode scancode);

} // namespace vcl
