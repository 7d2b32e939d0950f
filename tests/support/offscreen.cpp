// In-process test support over SDL's offscreen and dummy drivers.
#include "offscreen.h"

#include <cstdlib>

namespace support {

void StartApplication()
{
    static bool started = false;
    // The flag outlives the call, so later calls return before they touch the environment or
    // initialise again.
    if (started)
        return;
    started = true;
    // Both variables have to be set before Initialize, since SDL picks its drivers when its
    // subsystems start. The final 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    vcl::Application->Initialize();
    vcl::Application->SetTitle(" Vusk ");
}

void QueueMouse(vcl::TForm& form, Uint32 type, int x, int y, Uint8 sdlButton)
{
    SDL_Event e{};
    e.type = type;
    // Motion and button data are different members of the SDL_Event union, so only the one
    // matching the type is filled. A motion event ignores sdlButton.
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = form.WindowID();
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = form.WindowID();
        e.button.button = sdlButton;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    // SDL copies the event into its queue, so the local may go out of scope.
    SDL_PushEvent(&e);
}

void QueueClick(vcl::TForm& form, int x, int y, Uint8 sdlButton)
{
    QueueMouse(form, SDL_MOUSEBUTTONDOWN, x, y, sdlButton);
    QueueMouse(form, SDL_MOUSEBUTTONUP, x, y, sdlButton);
}

void Click(vcl::TForm& form, int x, int y, Uint8 sdlButton)
{
    QueueClick(form, x, y, sdlButton);
    Settle();
}

void QueueKey(Uint32 windowId, SDL_Keycode key, Uint16 mods)
{
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = windowId;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.keysym.mod = mods;
        SDL_PushEvent(&e);
    }
}

void Settle()
{
    vcl::Application->ProcessMessages();
}

std::uint32_t PixelAt(vcl::TForm& form, int x, int y)
{
    SDL_Surface* s = SDL_GetWindowSurface(SDL_GetWindowFromID(form.WindowID()));
    // The failure value has its top byte set, so it cannot equal a real 0x00RRGGBB colour.
    if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h)
        return 0xFFFFFFFFu;
    SDL_LockSurface(s);
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    Uint32 value = 0;
    SDL_memcpy(&value, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    // Red 128, green 128 and blue 0 pack to 0x808000, whatever the surface's own pixel format.
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

} // namespace support
