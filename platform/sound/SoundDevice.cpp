// TSoundDevice: the voice's state as the window thread sees it, and what the opener hands over.
#include "SoundDevice.h"
#include "SoundThread.h"

#include <SDL.h>

#include <algorithm>

namespace vcl {
namespace {

// A one-shot waits this much beyond its length before it gives up on a stalled device.
constexpr Uint32 kStallMarginMs = 500;

Uint32 LengthMs(const TChunk& chunk)
{
    return static_cast<Uint32>(Uint64{chunk.Bytes} * 1000 / (kOutputRateHz * kOutputBytesPerFrame));
}

} // namespace

TSoundDevice& TSoundDevice::The()
{
    static TSoundDevice* const device = new TSoundDevice;
    return *device;
}

void TSoundDevice::Open()
{
    std::lock_guard<std::mutex> lock(FMutex);
    if (FOpenerStarted)
        return;
    FOpenerStarted = true;
    FFirstOpenDeadline = SDL_GetTicks64() + kOpenLimitMs;
    const char* chosen = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    FDrivers = chosen != nullptr ? chosen : "";
    std::string why;
    if (!RunDetached("vusk-sound", [this] { RunOpener(); }, why)) {
        Say("no sound: couldn't start the thread that opens the sound device (" + why + ")");
        FFirstOpenOver = true;
    }
}

std::shared_ptr<TSoundOutput> TSoundDevice::Output()
{
    if (FOutput && FOutput->Lost())
        return nullptr;
    return FOutput;
}

bool TSoundDevice::Start(Sound sound, bool loop)
{
    Open();
    std::lock_guard<std::mutex> lock(FMutex);
    FLoop = loop ? sound : nullptr;
    const std::shared_ptr<TSoundOutput> output = Output();
    if (!output)
        return false;
    output->Play(sound, loop);
    FPlaying = std::move(sound);
    FSilent = false;
    return true;
}

bool TSoundDevice::PlayToEnd(Sound sound)
{
    Open();
    std::shared_ptr<TSoundOutput> output;
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FLoop.reset();
        const auto left = std::chrono::milliseconds(FFirstOpenDeadline - std::min(FFirstOpenDeadline, SDL_GetTicks64()));
        FFirstOpen.wait_for(lock, left, [this] { return FFirstOpenOver; });
        output = Output();
        if (!output)
            return false;
        output->Play(sound, false);
        FPlaying = sound;
        FSilent = false;
    }
    output->WaitEnd(LengthMs(*sound) + kStallMarginMs);
    return true;
}

bool TSoundDevice::Purge()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FLoop.reset();
    const std::shared_ptr<TSoundOutput> output = Output();
    if (!output)
        return false;
    if (FSilent)
        return true; // nothing has started since the last purge: no need to wait again
    output->Stop();
    FSilent = true;
    return true;
}

bool TSoundDevice::Playing()
{
    std::lock_guard<std::mutex> lock(FMutex);
    const std::shared_ptr<TSoundOutput> output = Output();
    return output && output->Playing();
}

void TSoundDevice::Publish(std::shared_ptr<TSoundOutput> output)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FOutput = std::move(output);
    if (FLoop) {
        FOutput->Play(FLoop, true);
        FPlaying = FLoop;
        FSilent = false;
    }
    FFirstOpenOver = true;
    FFirstOpen.notify_all();
}

void TSoundDevice::GiveUpFirstOpen()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FFirstOpenOver = true;
    FFirstOpen.notify_all();
}

void TSoundDevice::Retire()
{
    std::shared_ptr<TSoundOutput> gone;
    Sound playing;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        gone = std::move(FOutput);
        playing = std::move(FPlaying);
    }
    // The window thread may still be inside a call on it (a bleat that the loss cut short).
    while (gone.use_count() > 1)
        SDL_Delay(10);
    gone.reset();
}

} // namespace vcl
