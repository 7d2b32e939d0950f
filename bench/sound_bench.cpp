// From the bleat call to the first device callback that carries the bleat, with the river looping
// before it as in the game, on SDL's dummy driver; the first bleat of a kind also decodes it. What a
// player hears through a sound server is sound_server_bench's.
#include "MMSystem.h"
#include "MainUnit.h"
#include "Resources.h"
#include "Wave.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> Armed{false};
std::atomic<bool> Running{false};
std::atomic<Clock::rep> HeardAt{0};
std::vector<Uint8> MeeOpening; // the bleat's first buffer as the voice plays it
SDL_AudioCallback GameFill = nullptr;

// Runs on the audio thread in place of the game's callback: the first buffer after the call that
// starts with the bleat's first frames is the first that carries it (a sound starts on a buffer).
void SDLCALL WatchedFill(void* data, Uint8* stream, int len)
{
    GameFill(data, stream, len);
    Running.store(true);
    const auto n = std::min(static_cast<std::size_t>(len), MeeOpening.size());
    if (Armed.load() && std::memcmp(stream, MeeOpening.data(), n) == 0) {
        HeardAt.store(Clock::now().time_since_epoch().count());
        Armed.store(false);
    }
}

} // namespace

// The game's voice opens its device through this, the executable's own definition coming before
// SDL's: the callback is wrapped, the device is SDL's.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes)
{
    using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    SDL_AudioSpec wrapped = *desired;
    GameFill = desired->callback;
    wrapped.callback = WatchedFill;
    return real(device, iscapture, &wrapped, obtained, allowed_changes);
}

namespace {

bool StartRiver()
{
    static const bool ready = [] {
        const vcl::HMODULE module = vcl::GetModuleHandleA(nullptr);
        const vcl::HRSRC mee = vcl::FindResourceA(module, "MEE", "WAVE");
        const vcl::ChunkPtr chunk = vcl::DecodeWave(vcl::LockResource(vcl::LoadResource(module, mee)),
                                                    vcl::SizeofResource(module, mee), vcl::DeviceSpec{});
        if (!chunk)
            return false;
        MeeOpening.resize(std::min<Uint32>(chunk->Bytes, 4096));
        chunk->CopyOut(0, MeeOpening.data(), static_cast<Uint32>(MeeOpening.size()));
        PlayRiver(); // starts opening the device, as the window's show does; the river starts once it is open
        const Uint64 deadline = SDL_GetTicks64() + 2000;
        while (!Running.load() && SDL_GetTicks64() < deadline)
            SDL_Delay(5);
        return Running.load();
    }();
    return ready;
}

void Bleat(benchmark::State& state, const char* name)
{
    if (!StartRiver()) {
        state.SkipWithError("no audio device");
        return;
    }
    for (auto _ : state) {
        PlayRiver();
        HeardAt.store(0);
        Armed.store(true);
        const auto start = Clock::now();
        vcl::PlaySoundA(name, vcl::GetModuleHandleA(nullptr), vcl::SND_RESOURCE); // returns at its end
        Armed.store(false);
        const Clock::rep heard = HeardAt.load();
        if (heard == 0) {
            state.SkipWithError("the bleat was never mixed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::duration(heard) - start.time_since_epoch()).count());
    }
}

// The first bleat of its kind: the call decodes it before it can play.
void BM_BleatFirst(benchmark::State& state)
{
    Bleat(state, "MEE");
}

// Every later one: the decoded sound is kept.
void BM_BleatAgain(benchmark::State& state)
{
    Bleat(state, "MEE");
}

BENCHMARK(BM_BleatFirst)->UseManualTime()->Iterations(1);
BENCHMARK(BM_BleatAgain)->UseManualTime()->Iterations(6);

} // namespace

int main(int argc, char** argv)
{
    // The device the game gets on a machine without a sound card; a real one may be set outside.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
