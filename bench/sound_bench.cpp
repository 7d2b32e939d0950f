// From the bleat call to the first mixer callback that carries the bleat, with the river looping
// before it as in the game, on SDL's dummy driver; the first bleat of a kind also decodes it. What a
// player hears through a sound server is sound_server_bench's.
#include "MMSystem.h"
#include "MainUnit.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> Armed{false};
std::atomic<Mix_Chunk*> River{nullptr};
std::atomic<Clock::rep> HeardAt{0};

// Runs on the audio thread after every mix: the first buffer whose voice plays something other
// than the river is the first that carries the bleat.
void AfterMix(void*, Uint8*, int)
{
    if (!Armed.load())
        return;
    Mix_Chunk* playing = Mix_Playing(0) ? Mix_GetChunk(0) : nullptr;
    if (playing != nullptr && playing != River.load()) {
        HeardAt.store(Clock::now().time_since_epoch().count());
        Armed.store(false);
    }
}

bool StartRiver()
{
    static const bool ready = [] {
        PlayRiver(); // starts opening the device, as the window's show does; the river starts once it is open
        const Uint64 deadline = SDL_GetTicks64() + 2000;
        while (!Mix_Playing(0) && SDL_GetTicks64() < deadline)
            SDL_Delay(5);
        if (!Mix_Playing(0))
            return false;
        River.store(Mix_GetChunk(0));
        Mix_SetPostMix(AfterMix, nullptr);
        return true;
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
