// The reference for an animation's cost: a loop that waits for events or its 100 ms tick, and on
// each tick moves the sheep and composes and presents the whole scene directly with SDL, in a
// window as narrow as the game's during its scatter.
//
// Usage: reference_ticker SECONDS
#include "reference_scene.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    constexpr Uint64 kTickMs = 100;
    const Uint64 seconds = argc > 1 ? static_cast<Uint64>(std::atoi(argv[1])) : 12;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "reference_ticker: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window* window = SDL_CreateWindow("reference ticker", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          refscene::kNarrowClientWidthPx, refscene::kClientHeightPx, 0);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        std::fprintf(stderr, "reference_ticker: %s\n", SDL_GetError());
        return 2;
    }
    try {
        refscene::Scene scene(surface->format);
        scene.Compose(surface);
        SDL_UpdateWindowSurface(window);
        const Uint64 end = SDL_GetTicks64() + 1000 * seconds;
        Uint64 due = SDL_GetTicks64() + kTickMs;
        int tick = 0;
        while (SDL_GetTicks64() < end) {
            const Uint64 now = SDL_GetTicks64();
            SDL_Event event;
            if (now < due && SDL_WaitEventTimeout(&event, static_cast<int>(due - now)) != 0)
                continue; // an event: handled (ignored), then wait again for the tick
            if (SDL_GetTicks64() < due)
                continue;
            due += kTickMs;
            scene.Scatter(++tick % 146);
            surface = SDL_GetWindowSurface(window);
            scene.Compose(surface);
            SDL_UpdateWindowSurface(window);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reference_ticker: %s\n", e.what());
        return 2;
    }
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
