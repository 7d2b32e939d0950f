// fixture_window: a 300 x 200 SDL window at (200, 150) titled "fixture", red on its left half and
// blue on its right, that reports its first press or letter key through its exit code.
//
// Exit codes: 10 + SDL button of the first mouse press (11 left, 12 middle, 13 right), also
// printed as "press <button> at <x>,<y>"; 100 + letter index for a letter key (a = 100), 150 +
// that index with Alt held, printed as "key <letter>"; 0 when the window is closed; 2 on error.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 200;

bool Paint(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return false;
    }
    const SDL_Rect left{0, 0, kWidth / 2, kHeight};
    const SDL_Rect right{kWidth / 2, 0, kWidth - kWidth / 2, kHeight};
    SDL_FillRect(surface, &left, SDL_MapRGB(surface->format, 255, 0, 0));
    SDL_FillRect(surface, &right, SDL_MapRGB(surface->format, 0, 0, 255));
    return SDL_UpdateWindowSurface(window) == 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "fixture_window: %s: %s\n", what, SDL_GetError());
    return 2;
}

}  // namespace

int main(int, char**) {
    // Plain shared-memory surface, as the game uses: no OpenGL under Xvfb.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return Fail("SDL_Init");
    }
    SDL_Window* window = SDL_CreateWindow("fixture", 200, 150, kWidth, kHeight, 0);
    if (window == nullptr || !Paint(window)) {
        return Fail("cannot show the window");
    }
    int code = 0;
    SDL_Event event;
    bool running = true;
    while (running && SDL_WaitEvent(&event) != 0) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            Paint(window);
        } else if (event.type == SDL_MOUSEBUTTONDOWN) {
            std::printf("press %d at %d,%d\n", event.button.button, event.button.x,
                        event.button.y);
            code = 10 + event.button.button;
            running = false;
        } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym >= SDLK_a &&
                   event.key.keysym.sym <= SDLK_z) {
            std::printf("key %c\n", static_cast<char>(event.key.keysym.sym));
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            code = (alt ? 150 : 100) + (event.key.keysym.sym - SDLK_a);
            running = false;
        } else if (event.type == SDL_QUIT) {
            running = false;
        }
    }
    // Ends without SDL_DestroyWindow or SDL_Quit; the X server destroys the window as the
    // process goes. SDL 2.26 wakes its own wait with an event sent on a second X connection; a
    // destroy here can overtake that event in the server, and the BadWindow error it then
    // gets ends the program with code 1 instead of ours. _Exit also spares a sanitizer build
    // the report of what SDL still holds.
    std::fflush(stdout);
    std::_Exit(code);
}
