// The SDL voice: SDL's audio started on a named driver, one sound at a time copied into the device's
// buffers by our callback, and two ways of noticing that the device has gone (SDL's removal event,
// and a callback that has stopped running).
#include "SdlOutput.h"
#include "Realtime.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vcl {
namespace {

// A purge waits at most this long for the device to take the silence.
constexpr Uint32 kStopWaitMs = 100;
// A callback that has not run for this long has lost its device, whether or not the driver says so.
constexpr Uint64 kSilentDeviceMs = 2000;

Uint64 NowMs()
{
    return SDL_GetTicks64();
}

class SdlOutput final : public TSoundOutput {
public:
    SdlOutput(std::string driver, SDL_sem* finished, SDL_sem* mixed)
        : FDriver(std::move(driver)), FFinished(finished), FMixed(mixed)
    {
        FLastMix.store(NowMs());
        SDL_AddEventWatch(OnEvent, this);
    }

    ~SdlOutput() override
    {
        SDL_DelEventWatch(OnEvent, this);
        if (FDevice != 0)
            SDL_CloseAudioDevice(FDevice); // waits for a callback under way
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_DestroySemaphore(FFinished);
        SDL_DestroySemaphore(FMixed);
    }

    // Opens SDL's default device with Fill feeding it from this voice, and starts it.
    bool Open(std::string& why)
    {
        SDL_AudioSpec want{};
        want.freq = kOutputRateHz;
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = static_cast<Uint16>(SdlBufferFrames(FDriver));
        want.callback = Fill;
        want.userdata = this;
        // Whatever the device takes, SDL converts to: every sound is decoded once, in our format.
        FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (FDevice == 0) {
            why = SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(FDevice, 0);
        return true;
    }

    void Play(Sound chunk, bool loop) override
    {
        const TChunk* playable = chunk && chunk->Bytes >= kOutputBytesPerFrame ? chunk.get() : nullptr;
        SDL_LockAudioDevice(FDevice);
        FVoice = TVoice{playable, 0, loop};
        DrainFinished();
        SDL_UnlockAudioDevice(FDevice);
        FPlaying = std::move(chunk); // the callback reads it until the next Play or halt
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

    bool Playing() override
    {
        SDL_LockAudioDevice(FDevice);
        const bool playing = FVoice.Chunk != nullptr;
        SDL_UnlockAudioDevice(FDevice);
        return playing;
    }

    bool Lost() const override { return FRemoved.load() || NowMs() - FLastMix.load() > kSilentDeviceMs; }

    const char* Name() const override { return FDriver.c_str(); }

    // The audio thread as the kernel knows it, once the callback has run.
    long MixingThread() const { return FMixingThread.load(); }

private:
    // The callback's part of the voice, guarded by the device's lock.
    struct TVoice {
        const TChunk* Chunk = nullptr;
        Uint32 Pos = 0; // bytes
        bool Loop = false;
    };

    void Halt()
    {
        SDL_LockAudioDevice(FDevice);
        FVoice = TVoice{};
        DrainFinished();
        SDL_UnlockAudioDevice(FDevice);
        FPlaying.reset();
    }

    void DrainFinished()
    {
        while (SDL_SemTryWait(FFinished) == 0) {
        }
    }

    // Runs on SDL's audio thread with the device locked: the voice's next frames, then silence.
    static void SDLCALL Fill(void* data, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlOutput*>(data);
        TVoice& v = self->FVoice;
        const auto want = static_cast<Uint32>(std::max(len, 0));
        Uint32 done = 0;
        while (done < want && v.Chunk != nullptr) {
            const Uint32 length = v.Chunk->Bytes - v.Chunk->Bytes % kOutputBytesPerFrame;
            const Uint32 n = std::min(want - done, length - v.Pos);
            v.Chunk->CopyOut(v.Pos, stream + done, n);
            done += n;
            v.Pos += n;
            if (v.Pos < length)
                continue;
            v.Pos = 0;
            if (!v.Loop) {
                v.Chunk = nullptr;
                SDL_SemPost(self->FFinished);
            }
        }
        std::memset(stream + done, 0, want - done);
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
            static_cast<SdlOutput*>(data)->FRemoved.store(true);
        return 1;
    }

    std::string FDriver;
    SDL_AudioDeviceID FDevice = 0;
    TVoice FVoice;
    Sound FPlaying; // the window thread's hold on what FVoice reads
    SDL_sem* FFinished = nullptr;
    SDL_sem* FMixed = nullptr;
    std::atomic<bool> FWantMixed{false};
    std::atomic<bool> FRemoved{false};
    std::atomic<Uint64> FLastMix{0};
    std::atomic<long> FMixingThread{0};
};

// A device that a late thread makes crackle gets the audio thread scheduled in real time.
void ScheduleMixingInRealTime(const SdlOutput& output)
{
    const Uint64 deadline = NowMs() + 1000;
    while (output.MixingThread() == 0 && NowMs() < deadline && !output.Lost())
        SDL_Delay(5);
    if (output.MixingThread() != 0)
        ScheduleInRealTime(output.MixingThread());
}

} // namespace

int SdlBufferFrames(const std::string& driver)
{
    if (driver == "disk" || driver == "dummy")
        return 256;
    return 1024;
}

std::unique_ptr<TSoundOutput> OpenSdlOutput(const std::string& driver, std::string& why)
{
    // SDL starts the first driver that loads, not the first that opens: one driver at a time lets
    // the caller go on to the next when a device cannot be opened.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    SDL_sem* finished = SDL_CreateSemaphore(0);
    SDL_sem* mixed = SDL_CreateSemaphore(0);
    if (finished == nullptr || mixed == nullptr) {
        why = SDL_GetError();
        SDL_DestroySemaphore(finished);
        SDL_DestroySemaphore(mixed);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto output = std::make_unique<SdlOutput>(driver, finished, mixed);
    if (!output->Open(why))
        return nullptr; // stops SDL's audio again
    if (driver == "alsa")
        ScheduleMixingInRealTime(*output);
    return output;
}

} // namespace vcl
