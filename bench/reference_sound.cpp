// The least SDL2_mixer program that does the game's sound work: a window, the river looping, on each
// left press the bleat once and then the river again from its beginning, on a right press the end
// (the mixer halted and closed, tidily); SDL's own audio driver (SDL_AUDIODRIVER) at a device
// buffer given on the command line.
//
// Usage: reference_sound <buffer frames> <river.wav> <bleat.wav> <seconds>
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kClientWidthPx = 940;
constexpr int kClientHeightPx = 465;

Uint32 FinishedEvent = 0;

int Fail(const char* what)
{
    std::fprintf(stderr, "reference_sound: %s: %s\n", what, SDL_GetError());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: reference_sound <buffer frames> <river.wav> <bleat.wav> <seconds>\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0)
        return Fail("SDL_Init");
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, std::atoi(argv[1])) != 0)
        return Fail("Mix_OpenAudio");
    Mix_Chunk* river = Mix_LoadWAV(argv[2]);
    Mix_Chunk* bleat = Mix_LoadWAV(argv[3]);
    if (river == nullptr || bleat == nullptr)
        return Fail("Mix_LoadWAV");
    SDL_Window* window = SDL_CreateWindow("reference sound", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kClientWidthPx, kClientHeightPx, 0);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr)
        return Fail("window");
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 128, 0));
    SDL_UpdateWindowSurface(window);

    Mix_AllocateChannels(1);
    FinishedEvent = SDL_RegisterEvents(1);
    Mix_ChannelFinished([](int) {
        SDL_Event finished{};
        finished.type = FinishedEvent;
        SDL_PushEvent(&finished);
    });
    Mix_PlayChannel(0, river, -1);
    bool bleating = false;
    const Uint64 end = SDL_GetTicks64() + 1000 * static_cast<Uint64>(std::atoi(argv[4]));
    SDL_Event event;
    while (SDL_GetTicks64() < end) {
        if (!SDL_WaitEventTimeout(&event, static_cast<int>(end - SDL_GetTicks64())))
            continue;
        if (event.type == SDL_QUIT)
            break;
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_RIGHT)
            break;
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            Mix_HaltChannel(0);
            Mix_PlayChannel(0, bleat, 0);
            bleating = true;
        } else if (event.type == FinishedEvent && bleating && !Mix_Playing(0)) {
            bleating = false;
            Mix_PlayChannel(0, river, -1);
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_UpdateWindowSurface(window);
        }
    }
    Mix_HaltChannel(-1);
    Mix_FreeChunk(river);
    Mix_FreeChunk(bleat);
    Mix_CloseAudio();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
