// TSoundDevice's opener thread: finds a driver, watches the device, and opens one again whenever
// there is none, for as long as the game runs.
#include "SdlOutput.h"
#include "NameList.h"
#include "PipeWireOutput.h"
#include "PulseOutput.h"
#include "SoundDevice.h"
#include "SoundThread.h"

#include <SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace vcl {
namespace {

// A server that does not answer within these leaves time for the other drivers.
constexpr Uint32 kPulseLimitMs = 400;
constexpr Uint32 kPipeWireLimitMs = 600;
// Opening again while there is no device: at most this often.
constexpr Uint32 kRetryMs = 2000;
// How often the opener looks whether the device is still there.
constexpr Uint32 kWatchMs = 250;

// Takes libasound's messages and drops them.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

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

// As chosen (SDL_AUDIODRIVER), or as the session's sound server suggests: PipeWire where its pulse
// server answers (its own stream plays inside the server's cycle), PulseAudio where PulseAudio
// answers, PipeWire where nothing answers for pulse, then ALSA. SDL's other drivers are left to
// whoever names them: sndio goes through ALSA here and writes its own complaints, and OSS devices
// are gone from today's systems. `pulseWhy`: why PulseAudio was not asked to play, if it was not.
std::vector<std::string> Drivers(const std::string& chosen, std::string& pulseWhy)
{
    if (!chosen.empty())
        return SplitNameList(chosen);
    TPulseServer server;
    if (!AskPulseServer(kPulseLimitMs, server, pulseWhy)) {
        // A server that took the connection and then said nothing is frozen or swamped; ALSA's
        // default device leads to that very server on most desktops, and would hang in its open.
        if (server.late)
            return {"pipewire"};
        return {"pipewire", "alsa"};
    }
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
    return OpenSdlOutput(driver, why);
}

// The first driver that opens; else null, with each driver's reason.
std::unique_ptr<TSoundOutput> OpenAny(const std::string& chosen, bool serversOnly, std::string& why)
{
    std::string pulseWhy;
    std::vector<std::string> drivers = Drivers(chosen, pulseWhy);
    if (serversOnly)
        std::erase_if(drivers, [](const std::string& d) { return !IsServer(d); });
    std::string reasons = pulseWhy.empty() ? "" : "pulseaudio: " + pulseWhy;
    for (const std::string& driver : drivers) {
        std::string reason;
        if (std::unique_ptr<TSoundOutput> output = OpenDriver(driver, reason))
            return output;
        reasons += (reasons.empty() ? "" : "; ") + driver + ": " + reason;
    }
    why = drivers.empty() && reasons.empty() ? "no audio driver was named" : reasons;
    return nullptr;
}

} // namespace

struct TSoundDevice::Attempt {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::shared_ptr<TSoundOutput> output;
    std::string why;
};

TSoundDevice::Outcome TSoundDevice::OpenWithin(Uint32 limitMs, bool serversOnly, std::shared_ptr<TSoundOutput>& output,
                                               std::string& why)
{
    // A driver can wait for as long as its server is frozen, or for ever (SDL's PipeWire driver
    // does when there is no sink): the open runs on a thread that this one can stop waiting for.
    // Until that thread is back, it is the one waited for: stuck opens never pile up.
    if (!FPending) {
        auto attempt = std::make_shared<Attempt>();
        auto open = [attempt, chosen = FDrivers, serversOnly] {
            std::shared_ptr<TSoundOutput> opened;
            std::string reason;
            try {
                opened = OpenAny(chosen, serversOnly, reason);
            } catch (const std::exception& e) {
                reason = e.what();
            }
            std::lock_guard<std::mutex> lock(attempt->mutex);
            attempt->output = std::move(opened);
            attempt->why = std::move(reason);
            attempt->finished = true;
            attempt->done.notify_all();
        };
        std::string failure;
        if (!RunDetached("vusk-sound-open", std::move(open), failure)) {
            why = "couldn't start a thread to open a sound device (" + failure + ")";
            return Outcome::NoThread;
        }
        FPending = std::move(attempt);
    }
    {
        std::unique_lock<std::mutex> lock(FPending->mutex);
        if (!FPending->done.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return FPending->finished; }))
            return Outcome::Stuck;
        output = std::move(FPending->output);
        why = std::move(FPending->why);
    }
    FPending.reset();
    return output ? Outcome::Opened : Outcome::Failed;
}

void TSoundDevice::RunOpener()
{
    QuietAlsa();
    bool serversOnly = false;
    bool silent = false; // the player has been told that nothing plays
    for (;;) {
        const Uint64 attemptAt = SDL_GetTicks64();
        std::shared_ptr<TSoundOutput> output;
        std::string why;
        const Outcome outcome = OpenWithin(kOpenLimitMs, serversOnly, output, why);
        if (outcome == Outcome::Opened) {
            if (silent)
                Say(std::string("sound: playing through the ") + output->Name() + " device now");
            silent = false;
            Publish(output);
            while (!output->Lost())
                SDL_Delay(kWatchMs);
            Say(std::string("sound: the ") + output->Name() + " device went away; opening one again");
            silent = true;
            // A sound server that went away comes back; meanwhile its card must stay free for it.
            serversOnly = IsServer(output->Name());
            output.reset();
            Retire();
            // A server that went away is usually on its way back: give it the time before asking.
            SDL_Delay(kRetryMs);
            continue;
        }
        if (!silent || outcome == Outcome::NoThread) {
            Say("no sound: " + (outcome == Outcome::Stuck
                                    ? "no sound device opened within " + std::to_string(kOpenLimitMs) + " ms"
                                    : why));
            silent = true;
            GiveUpFirstOpen();
        }
        if (outcome == Outcome::NoThread)
            return; // nothing can be opened without a thread: the game plays on in silence
        // A frozen server, one that starts late, a card freed by another program: keep asking.
        const Uint64 next = attemptAt + kRetryMs;
        if (SDL_GetTicks64() < next)
            SDL_Delay(static_cast<Uint32>(next - SDL_GetTicks64()));
    }
}

} // namespace vcl
