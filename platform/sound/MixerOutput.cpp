// The mixer voice: SDL's audio started on a named driver, one mixer channel, and two ways of noticing
// that the device has gone (SDL's removal event, and a mixer that has stopped running).
#include "MixerOutput.h"
#include "Realtime.h"

#include <SDL.h>

#include <atomic>

namespace vcl {
namespace {

constexpr int kVoice = 0;
// A purge waits at most this long for the device to take the silence.
constexpr Uint32 kStopWaitMs = 100;
// A mixer that has not run for this long has lost its device, whether or not the driver says so.
constexpr Uint64 kSilentDeviceMs = 2000;

class MixerOutput;
std::atomic<MixerOutput*> Current{nullptr};

Uint64 NowMs()
{
    return SDL_GetTicks64();
}

class MixerOutput final : public TSoundOutput {
public:
    explicit MixerOutput(std::string driver) : FDriver(std::move(driver))
    {
        FFinished = SDL_CreateSemaphore(0);
        FMixed = SDL_CreateSemaphore(0);
        FLastMix.store(NowMs());
        Current.store(this);
        Mix_AllocateChannels(1);
        Mix_ChannelFinished([](int) {
            if (MixerOutput* self = Current.load())
                SDL_SemPost(self->FFinished);
        });
        Mix_RegisterEffect(MIX_CHANNEL_POST, AfterMix, nullptr, nullptr);
        SDL_AddEventWatch(OnEvent, this);
    }

    ~MixerOutput() override
    {
        SDL_DelEventWatch(OnEvent, this);
        Mix_CloseAudio();
        Current.store(nullptr);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_DestroySemaphore(FFinished);
        SDL_DestroySemaphore(FMixed);
    }

    void Play(Sound chunk, bool loop) override
    {
        Halt();
        Mix_PlayChannel(kVoice, const_cast<Mix_Chunk*>(chunk.get()), loop ? -1 : 0);
        FPlaying = std::move(chunk); // the mixer reads it until the next halt
    }

    bool WaitEnd(Uint32 limitMs) override
    {
        if (SDL_SemWaitTimeout(FFinished, limitMs) == 0)
            return true;
        Halt(); // a stalled device: the sound counts as ended, so that what follows may play
        return false;
    }

    // Returns once the device has been handed a silent buffer (or after a bounded wait), so that
    // whatever ends next, the process or the window, ends in silence.
    void Stop() override
    {
        Halt();
        while (SDL_SemTryWait(FMixed) == 0) {
        }
        FWantMixed.store(true);
        SDL_SemWaitTimeout(FMixed, kStopWaitMs);
        FWantMixed.store(false);
    }

    bool Playing() override { return Mix_Playing(kVoice) != 0; }

    bool Lost() const override { return FRemoved.load() || NowMs() - FLastMix.load() > kSilentDeviceMs; }

    const char* Name() const override { return FDriver.c_str(); }

    // The mixing thread as the kernel knows it, once the mixer has run.
    long MixingThread() const { return FMixingThread.load(); }

private:
    void Halt()
    {
        Mix_HaltChannel(-1);
        while (SDL_SemTryWait(FFinished) == 0) {
        }
    }

    // Runs on the audio thread after each mix, the final buffer in hand.
    static void AfterMix(int, void*, int, void*)
    {
        MixerOutput* self = Current.load();
        if (self == nullptr)
            return;
        self->FLastMix.store(NowMs());
        if (self->FMixingThread.load() == 0)
            self->FMixingThread.store(KernelThreadId());
        if (self->FWantMixed.exchange(false))
            SDL_SemPost(self->FMixed);
    }

    // May run on any thread that pushes an event (SDL's audio thread for a removal).
    static int SDLCALL OnEvent(void* data, SDL_Event* event)
    {
        if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0 && event->adevice.which != 0)
            static_cast<MixerOutput*>(data)->FRemoved.store(true);
        return 1;
    }

    std::string FDriver;
    Sound FPlaying;
    SDL_sem* FFinished = nullptr;
    SDL_sem* FMixed = nullptr;
    std::atomic<bool> FWantMixed{false};
    std::atomic<bool> FRemoved{false};
    std::atomic<Uint64> FLastMix{0};
    std::atomic<long> FMixingThread{0};
};

// A device that a late thread makes crackle gets the mixing thread scheduled in real time.
void ScheduleMixingInRealTime(const MixerOutput& output)
{
    const Uint64 deadline = NowMs() + 1000;
    while (output.MixingThread() == 0 && NowMs() < deadline && !output.Lost())
        SDL_Delay(5);
    if (output.MixingThread() != 0)
        ScheduleInRealTime(output.MixingThread());
}

} // namespace

int MixerBufferFrames(const std::string& driver)
{
    if (driver == "disk" || driver == "dummy")
        return 256;
    return 1024;
}

std::unique_ptr<TSoundOutput> OpenMixerOutput(const std::string& driver, std::string& why)
{
    // SDL starts the first driver that loads, not the first that opens: one driver at a time lets
    // the caller go on to the next when a device cannot be opened.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudioDevice(kOutputRateHz, AUDIO_S16SYS, kOutputChannels, MixerBufferFrames(driver), nullptr, 0) != 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto output = std::make_unique<MixerOutput>(driver);
    if (driver == "alsa")
        ScheduleMixingInRealTime(*output);
    return output;
}

} // namespace vcl
