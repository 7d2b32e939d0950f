// TSoundDevice: the voice's state, and the opener thread that finds a driver, watches the device and
// opens one again after it goes away.
#include "SoundDevice.h"
#include "MixerOutput.h"
#include "PipeWireOutput.h"
#include "PulseOutput.h"

#include <SDL.h>

#include <dlfcn.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace vcl {
namespace {

// The first open may take this long before the game says it plays in silence.
constexpr Uint32 kOpenLimitMs = 1000;
// A server that does not answer within these leaves time for the other drivers.
constexpr Uint32 kPulseLimitMs = 400;
constexpr Uint32 kPipeWireLimitMs = 600;
// Opening again after a device went away: at most this often.
constexpr Uint32 kRetryMs = 2000;
// How often the opener looks whether the device is still there.
constexpr Uint32 kWatchMs = 250;
// A one-shot waits this much beyond its length before it gives up on a stalled device.
constexpr Uint32 kStallMarginMs = 500;

// Runs a function on a thread of its own that SDL may be called from. SDL keeps a thread's error
// text in thread-local storage that it frees only for threads it started itself.
template <typename Function>
void RunDetached(Function function)
{
    std::thread([function = std::move(function)]() mutable {
        function();
        SDL_TLSCleanup();
    }).detach();
}

// Takes libasound's messages and drops them.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void Say(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// libasound writes its complaints ("ALSA lib pcm.c:...") to standard error unless an error handler
// takes them; a player without sound should read our one line only. It is the library SDL's ALSA
// driver loads, so the handler set here is the one it uses.
void QuietAlsa()
{
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetErrorHandler = int (*)(ErrorHandler);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr)
        return;
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(IgnoreAlsaError);
}

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        if (comma > from)
            names.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return names;
}

// As chosen (SDL_AUDIODRIVER), or as the session's sound server suggests: PipeWire where its pulse
// server answers (its own stream plays inside the server's cycle), PulseAudio where PulseAudio
// answers, PipeWire where nothing answers for pulse, then ALSA. SDL's other drivers are left to
// whoever names them: sndio goes through ALSA here and writes its own complaints, and OSS devices
// are gone from today's systems.
std::vector<std::string> Drivers(const std::string& chosen)
{
    if (!chosen.empty())
        return Split(chosen);
    TPulseServer server;
    std::string why;
    if (!AskPulseServer(kPulseLimitMs, server, why))
        return {"pipewire", "alsa"};
    if (server.name.find("PipeWire") != std::string::npos)
        return {"pipewire", "pulseaudio", "alsa"};
    return {"pulseaudio", "pipewire", "alsa"};
}

bool IsServer(const std::string& driver)
{
    return driver == "pulseaudio" || driver == "pulse" || driver == "pipewire";
}

std::unique_ptr<TSoundOutput> OpenDriver(const std::string& driver, std::string& why)
{
    if (driver == "pulseaudio" || driver == "pulse")
        return OpenPulseOutput(kPulseLimitMs, why);
    if (driver == "pipewire")
        return OpenPipeWireOutput(kPipeWireLimitMs, why);
    return OpenMixerOutput(driver, why);
}

std::unique_ptr<TSoundOutput> OpenAny(const std::vector<std::string>& drivers, std::string& why)
{
    std::string reasons;
    for (const std::string& driver : drivers) {
        std::string reason;
        if (std::unique_ptr<TSoundOutput> output = OpenDriver(driver, reason))
            return output;
        reasons += (reasons.empty() ? "" : "; ") + driver + ": " + reason;
    }
    why = drivers.empty() ? "no audio driver was named" : reasons;
    return nullptr;
}

Uint32 LengthMs(const Mix_Chunk& chunk)
{
    return static_cast<Uint32>(Uint64{chunk.alen} * 1000 / (kOutputRateHz * kOutputBytesPerFrame));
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
    RunDetached([this] { RunOpener(); });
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

std::shared_ptr<TSoundOutput> TSoundDevice::OpenWithin(Uint32 limitMs, bool serversOnly, bool& stuck, std::string& why)
{
    // A driver can wait for ever inside its open (SDL's PipeWire driver does when there is no sink),
    // so the open runs on a thread that this one can stop waiting for.
    struct Attempt {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::shared_ptr<TSoundOutput> output;
        std::string why;
    };
    auto attempt = std::make_shared<Attempt>();
    RunDetached([attempt, chosen = FDrivers, serversOnly] {
        std::vector<std::string> drivers = Drivers(chosen);
        if (serversOnly)
            std::erase_if(drivers, [](const std::string& d) { return !IsServer(d); });
        std::string reason;
        std::shared_ptr<TSoundOutput> output = OpenAny(drivers, reason);
        std::lock_guard<std::mutex> lock(attempt->mutex);
        attempt->output = std::move(output);
        attempt->why = std::move(reason);
        attempt->finished = true;
        attempt->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(attempt->mutex);
    stuck = !attempt->done.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return attempt->finished; });
    if (stuck)
        return nullptr;
    why = attempt->why;
    return attempt->output;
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

void TSoundDevice::RunOpener()
{
    QuietAlsa();
    bool stuck = false;
    std::string why;
    std::shared_ptr<TSoundOutput> output = OpenWithin(kOpenLimitMs, false, stuck, why);
    if (!output) {
        Say(stuck ? "no sound: no sound device opened within " + std::to_string(kOpenLimitMs) + " ms"
                  : "no sound: " + why);
        GiveUpFirstOpen();
        return; // a driver that hangs in its open cannot be asked again
    }
    for (;;) {
        Publish(output);
        while (!output->Lost())
            SDL_Delay(kWatchMs);
        Say(std::string("sound: the ") + output->Name() + " device went away; opening one again");
        // A sound server that went away comes back; meanwhile its card must stay free for it.
        const bool serversOnly = IsServer(output->Name());
        output.reset();
        Retire();
        // A server that went away is usually on its way back: give it the time before asking.
        SDL_Delay(kRetryMs);
        for (;;) {
            const Uint64 attemptAt = SDL_GetTicks64();
            output = OpenWithin(kOpenLimitMs, serversOnly, stuck, why);
            if (output || stuck)
                break;
            const Uint64 next = attemptAt + kRetryMs;
            if (SDL_GetTicks64() < next)
                SDL_Delay(static_cast<Uint32>(next - SDL_GetTicks64()));
        }
        if (!output)
            return;
    }
}

} // namespace vcl
