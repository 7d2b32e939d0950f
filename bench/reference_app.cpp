// The least programs that do the game's platform work: a bare SDL2 window that fills and presents
// one frame, and (REFERENCE_FULL) the same with SDL2_ttf and SDL2_mixer opened as the game opens them.
//
// Usage: reference_app exit     presents one frame and ends at once
//        reference_app wait     presents, then ends on the first mouse press or close request
//        reference_app river S  (full only) presents, loops a river-length sound for S seconds, ends
// VUSK_SCALE=2 or 3 makes the window that many times as large, as the game's is at that scale.
#include <SDL.h>
#if REFERENCE_FULL
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kClientWidthPx = 940;
constexpr int kClientHeightPx = 465;

int Fail(const char* what)
{
    std::fprintf(stderr, "reference: %s: %s\n", what, SDL_GetError());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "exit";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return Fail("SDL_Init");
    // SDL's Wayland driver has no window surface but one backed by a renderer's texture.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
#if REFERENCE_FULL
    // As the game: the font renderer with one face open, and the mixer at the game's parameters.
    if (TTF_Init() != 0)
        return Fail("TTF_Init");
    const char* fontPath = std::getenv("VUSK_BENCH_FONT");
    TTF_Font* font = TTF_OpenFont(fontPath != nullptr ? fontPath : "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 11);
    if (font == nullptr)
        return Fail("TTF_OpenFont");
    const bool audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 256) == 0;
    if (audio)
        Mix_AllocateChannels(1);
#endif
    const char* scaleText = std::getenv("VUSK_SCALE");
    const int scale = scaleText != nullptr && std::atoi(scaleText) > 1 ? std::atoi(scaleText) : 1;
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          scale * kClientWidthPx, scale * kClientHeightPx, 0);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr)
        return Fail("window");
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 128, 0));
    if (SDL_UpdateWindowSurface(window) != 0)
        return Fail("present");

    if (std::strcmp(mode, "wait") == 0) {
        SDL_Event event;
        while (SDL_WaitEvent(&event) != 0) {
            if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_QUIT)
                break;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                SDL_UpdateWindowSurface(window);
        }
    }
#if REFERENCE_FULL
    std::vector<Uint8> river;
    if (std::strcmp(mode, "river") == 0 && audio && argc > 2) {
        // A loop as long as the game's river after conversion to the device format; the mixing
        // work does not depend on the samples, so a quiet noise does.
        river.resize(static_cast<std::size_t>(44100 * 4 * 57 / 10));
        for (std::size_t i = 0; i < river.size(); ++i)
            river[i] = static_cast<Uint8>((i * 2654435761u) >> 29);
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(river.data(), static_cast<Uint32>(river.size()));
        Mix_PlayChannel(0, chunk, -1);
        const Uint64 end = SDL_GetTicks64() + 1000 * static_cast<Uint64>(std::atoi(argv[2]));
        SDL_Event event;
        while (SDL_GetTicks64() < end)
            SDL_WaitEventTimeout(&event, static_cast<int>(end - SDL_GetTicks64()));
        Mix_HaltChannel(-1);
        Mix_FreeChunk(chunk);
    }
    // The tidy ending of a program that opened the mixer.
    if (audio)
        Mix_CloseAudio();
    TTF_CloseFont(font);
    TTF_Quit();
#endif
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
