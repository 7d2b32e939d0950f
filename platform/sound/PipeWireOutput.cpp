// The PipeWire voice: a stream whose buffers are filled on PipeWire's real-time thread inside each
// cycle, and a lock-free queue of commands from the window thread.
//
// Why not SDL's own PipeWire driver: it fills its buffers on an ordinary thread between cycles and
// asks for a quantum of its own buffer size, so a small buffer drags every application's graph
// down and crackles on a busy machine, and a large one delays the bleat; and it waits for ever in
// its open when there is no sink. Filling inside the cycle (PW_STREAM_FLAG_RT_PROCESS) keeps the
// desktop's own quantum and hears a new sound in the next cycle.
#include "PipeWireOutput.h"
#include "PipeWireLibrary.h"

#include <SDL.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace vcl {
namespace {

// The desktop's usual quantum: asking for no less keeps the graph where every other application
// has it, and a sound is heard within one cycle of it (23 ms).
constexpr const char* kNodeLatency = "1024/44100";
constexpr Uint32 kStopWaitMs = 100;
// A purge fades what plays out over this long rather than cutting it with a click.
constexpr int kFadeFrames = 220; // 5 ms
constexpr Uint32 kPollMs = 2;
// A stream that the server has not asked for data for this long has lost its server.
constexpr Uint64 kSilentServerMs = 2000;

// Seq numbers wrap; "a is at or after b".
bool AtOrAfter(Uint32 a, Uint32 b)
{
    return static_cast<Sint32>(a - b) >= 0;
}

class PipeWireOutput final : public TSoundOutput {
public:
    explicit PipeWireOutput(const TPipeWireLibrary& pw) : FPw(pw) {}

    ~PipeWireOutput() override
    {
        if (FLoop != nullptr)
            FPw.pw_thread_loop_stop(FLoop);
        if (FStream != nullptr)
            FPw.pw_stream_destroy(FStream);
        if (FContext != nullptr)
            FPw.pw_context_destroy(FContext);
        if (FLoop != nullptr)
            FPw.pw_thread_loop_destroy(FLoop);
    }

    bool Open(Uint64 deadline, std::string& why)
    {
        FLoop = FPw.pw_thread_loop_new("vusk-pipewire", nullptr);
        if (FLoop == nullptr) {
            why = "couldn't make a PipeWire loop";
            return false;
        }
        // client-rt.conf loads the module that schedules the data thread in real time.
        FContext = FPw.pw_context_new(FPw.pw_thread_loop_get_loop(FLoop),
                                      FPw.pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        if (FContext == nullptr) {
            why = "couldn't make a PipeWire context";
            return false;
        }
        if (FPw.pw_thread_loop_start(FLoop) < 0) {
            why = "couldn't start the PipeWire loop";
            return false;
        }
        FPw.pw_thread_loop_lock(FLoop);
        const bool opened = Connect(why) && AwaitPlaying(deadline, why);
        FPw.pw_thread_loop_unlock(FLoop);
        return opened;
    }

    void Play(Sound chunk, bool loop) override
    {
        const Uint32 seq = Send(chunk.get(), loop);
        FHeld.emplace_back(seq, std::move(chunk));
        FLooping = loop;
        FOneShot = loop ? 0 : seq;
    }

    bool WaitEnd(Uint32 limitMs) override
    {
        const Uint64 deadline = SDL_GetTicks64() + limitMs;
        while (FOneShot != 0 && !AtOrAfter(FEnded.load(), FOneShot)) {
            if (Lost() || SDL_GetTicks64() >= deadline) {
                Stop();
                return false;
            }
            SDL_Delay(kPollMs);
        }
        FOneShot = 0;
        return true;
    }

    void Stop() override
    {
        const Uint32 seq = Send(nullptr, false);
        FLooping = false;
        FOneShot = 0;
        const Uint64 deadline = SDL_GetTicks64() + kStopWaitMs;
        while (!AtOrAfter(FApplied.load(), seq) && !Lost() && SDL_GetTicks64() < deadline)
            SDL_Delay(1);
        Release();
    }

    bool Playing() override
    {
        Release();
        return !Lost() && (FLooping || (FOneShot != 0 && !AtOrAfter(FEnded.load(), FOneShot)));
    }

    bool Lost() const override
    {
        return FLost.load() || SDL_GetTicks64() - FLastCycle.load() > kSilentServerMs;
    }

    const char* Name() const override { return "pipewire"; }

private:
    struct Command {
        const TChunk* chunk;
        bool loop;
        Uint32 seq;
    };
    static constexpr std::size_t kCommands = 16;

    // With the loop locked.
    bool Connect(std::string& why)
    {
        pw_core* core = FPw.pw_context_connect(FContext, nullptr, 0);
        if (core == nullptr) {
            why = std::string("no PipeWire server answered (") + std::strerror(errno) + ")";
            return false;
        }
        static const pw_core_events coreEvents = [] {
            pw_core_events events{};
            events.version = PW_VERSION_CORE_EVENTS;
            events.error = [](void* data, uint32_t id, int, int, const char* message) {
                auto* self = static_cast<PipeWireOutput*>(data);
                if (id == PW_ID_CORE)
                    self->Failed(message);
                else if (self->FFailure.empty() && message != nullptr)
                    self->FFailure = message; // about the stream, whose state follows
            };
            return events;
        }();
        pw_core_add_listener(core, &FCoreHook, &coreEvents, this);
        static const pw_registry_events registryEvents = [] {
            pw_registry_events events{};
            events.version = PW_VERSION_REGISTRY_EVENTS;
            events.global = [](void* data, uint32_t, uint32_t, const char* type, uint32_t, const spa_dict* props) {
                const char* from = props != nullptr ? spa_dict_lookup(props, PW_KEY_LINK_OUTPUT_NODE) : nullptr;
                if (from == nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Link) != 0)
                    return;
                auto* self = static_cast<PipeWireOutput*>(data);
                self->FLinksFrom.push_back(static_cast<uint32_t>(std::strtoul(from, nullptr, 10)));
                self->FPw.pw_thread_loop_signal(self->FLoop, false);
            };
            return events;
        }();
        pw_registry* registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        if (registry != nullptr)
            pw_registry_add_listener(registry, &FRegistryHook, &registryEvents, this);
        FStream = FPw.pw_stream_new(core, "Vusk",
                                    FPw.pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                          PW_KEY_MEDIA_ROLE, "Game", PW_KEY_APP_NAME, "Vusk",
                                                          PW_KEY_NODE_NAME, "Vusk", PW_KEY_NODE_LATENCY, kNodeLatency,
                                                          nullptr));
        if (FStream == nullptr) {
            why = "couldn't make a PipeWire stream";
            return false;
        }
        static const pw_stream_events streamEvents = [] {
            pw_stream_events events{};
            events.version = PW_VERSION_STREAM_EVENTS;
            events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char* error) {
                auto* self = static_cast<PipeWireOutput*>(data);
                if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)
                    self->Failed(error);
                else
                    self->FPw.pw_thread_loop_signal(self->FLoop, false);
            };
            events.process = [](void* data) { static_cast<PipeWireOutput*>(data)->Process(); };
            return events;
        }();
        FPw.pw_stream_add_listener(FStream, &FStreamHook, &streamEvents, this);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_S16;
        info.rate = kOutputRateHz;
        info.channels = kOutputChannels;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        std::array<uint8_t, 1024> podBytes{};
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBytes.data(), static_cast<uint32_t>(podBytes.size()));
        const spa_pod* format = spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info);
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                        PW_STREAM_FLAG_RT_PROCESS);
        if (FPw.pw_stream_connect(FStream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, &format, 1) < 0) {
            why = "couldn't connect a PipeWire stream";
            return false;
        }
        return true;
    }

    // With the loop locked. Streaming alone proves nothing: without a sink the server runs the
    // stream on its dummy driver, into nowhere. It plays once a link leads from it to somewhere.
    bool AwaitPlaying(Uint64 deadline, std::string& why)
    {
        for (;;) {
            const char* error = nullptr;
            const pw_stream_state state = FPw.pw_stream_get_state(FStream, &error);
            const uint32_t node = FPw.pw_stream_get_node_id(FStream);
            if (state == PW_STREAM_STATE_STREAMING && std::find(FLinksFrom.begin(), FLinksFrom.end(), node) != FLinksFrom.end())
                return true;
            if (state == PW_STREAM_STATE_ERROR || FLost.load()) {
                // The session manager refuses a stream it has no output for: "no node available".
                const std::string said = !FFailure.empty() ? FFailure : error != nullptr ? error : "";
                why = said.empty() ? "the server closed the stream" : "the server found nowhere to play it (" + said + ")";
                return false;
            }
            const Uint64 now = SDL_GetTicks64();
            if (now >= deadline) {
                why = "no sink took the stream (is there an output?)";
                return false;
            }
            timespec until{};
            FPw.pw_thread_loop_get_time(FLoop, &until, static_cast<int64_t>(deadline - now) * SPA_NSEC_PER_MSEC);
            FPw.pw_thread_loop_timed_wait_full(FLoop, &until);
        }
    }

    // Loop thread, which holds the loop's lock: what changed may end a wait in AwaitPlaying.
    void Failed(const char* what)
    {
        if (FFailure.empty() && what != nullptr)
            FFailure = what;
        FLost.store(true);
        FPw.pw_thread_loop_signal(FLoop, false);
    }

    // Window thread: queues a command for the next cycle; its number.
    Uint32 Send(const TChunk* chunk, bool loop)
    {
        const Uint32 seq = ++FSent;
        const Uint32 at = FWritten.load(std::memory_order_relaxed);
        if (at - FRead.load(std::memory_order_acquire) >= kCommands)
            return seq; // the server has stopped taking cycles: nothing more is heard anyway
        FCommands[at % kCommands] = Command{chunk, loop, seq};
        FWritten.store(at + 1, std::memory_order_release);
        return seq;
    }

    // Window thread: lets go of the sounds that no cycle can read any more.
    void Release()
    {
        while (FHeld.size() > 1 && AtOrAfter(FApplied.load(), FHeld[1].first))
            FHeld.pop_front();
    }

    // PipeWire's real-time thread, once a cycle: no locks, no allocation.
    void Process()
    {
        FLastCycle.store(SDL_GetTicks64());
        pw_buffer* buffer = FPw.pw_stream_dequeue_buffer(FStream);
        if (buffer == nullptr)
            return;
        spa_data& data = buffer->buffer->datas[0];
        if (data.data == nullptr) {
            FPw.pw_stream_queue_buffer(FStream, buffer);
            return;
        }
        const Uint32 read = FRead.load(std::memory_order_relaxed);
        const Uint32 written = FWritten.load(std::memory_order_acquire);
        for (Uint32 i = read; i != written; ++i) {
            const Command& c = FCommands[i % kCommands];
            // A purge fades out what plays; a new sound cuts in at once. The chunk faded is held by
            // the window thread until a later command is applied.
            const bool purge = c.chunk == nullptr && !c.loop;
            FFade = purge ? FChunk : nullptr;
            FFadeLoop = FLoopChunk;
            FFadePos = FPos;
            FFadeLeft = purge && FChunk != nullptr ? kFadeFrames : 0;
            FChunk = c.chunk != nullptr && c.chunk->Bytes >= kOutputBytesPerFrame ? c.chunk : nullptr;
            FLoopChunk = c.loop;
            FPos = 0;
            FSeq = c.seq;
            FApplied.store(c.seq);
            if (FChunk == nullptr && !c.loop)
                FEnded.store(c.seq);
        }
        FRead.store(written, std::memory_order_release);

        Uint32 frames = data.maxsize / kOutputBytesPerFrame;
        if (buffer->requested != 0 && buffer->requested < frames)
            frames = static_cast<Uint32>(buffer->requested);
        auto* out = static_cast<Uint8*>(data.data);
        Uint32 done = 0;
        while (done < frames && FChunk != nullptr) {
            const Uint32 length = FChunk->Bytes / kOutputBytesPerFrame;
            const Uint32 n = std::min(frames - done, length - FPos);
            FChunk->CopyOut(FPos * kOutputBytesPerFrame, out + done * kOutputBytesPerFrame, n * kOutputBytesPerFrame);
            FPos += n;
            done += n;
            if (FPos < length)
                continue;
            FPos = 0;
            if (!FLoopChunk) {
                FChunk = nullptr;
                FEnded.store(FSeq);
            }
        }
        for (; done < frames && FFadeLeft > 0; ++done, --FFadeLeft) {
            const Uint32 length = FFade->Bytes / kOutputBytesPerFrame;
            if (FFadePos >= length && !FFadeLoop)
                break;
            FFadePos %= length;
            Sint16 frame[kOutputChannels];
            FFade->CopyOut(FFadePos++ * kOutputBytesPerFrame, reinterpret_cast<Uint8*>(frame), kOutputBytesPerFrame);
            for (Sint16& sample : frame)
                sample = static_cast<Sint16>(sample * FFadeLeft / kFadeFrames);
            std::memcpy(out + done * kOutputBytesPerFrame, frame, kOutputBytesPerFrame);
        }
        std::memset(out + done * kOutputBytesPerFrame, 0, (frames - done) * kOutputBytesPerFrame);
        data.chunk->offset = 0;
        data.chunk->stride = kOutputBytesPerFrame;
        data.chunk->size = frames * kOutputBytesPerFrame;
        FPw.pw_stream_queue_buffer(FStream, buffer);
    }

    const TPipeWireLibrary& FPw;
    pw_thread_loop* FLoop = nullptr;
    pw_context* FContext = nullptr;
    pw_stream* FStream = nullptr;
    spa_hook FCoreHook{};
    spa_hook FRegistryHook{};
    spa_hook FStreamHook{};
    // The loop thread's, under its lock.
    std::vector<uint32_t> FLinksFrom; // output nodes of the links made so far
    std::string FFailure;             // what the server said when it refused or ended the stream
    std::atomic<bool> FLost{false};
    std::atomic<Uint64> FLastCycle{SDL_GetTicks64()};

    // From the window thread to the real-time one.
    std::array<Command, kCommands> FCommands{};
    std::atomic<Uint32> FWritten{0};
    std::atomic<Uint32> FRead{0};
    // From the real-time thread back: the last command it acted on, the last one-shot it finished.
    std::atomic<Uint32> FApplied{0};
    std::atomic<Uint32> FEnded{0};

    // The window thread's own.
    Uint32 FSent = 0;
    bool FLooping = false;
    Uint32 FOneShot = 0; // the one-shot started last, while it may still be heard
    std::deque<std::pair<Uint32, Sound>> FHeld; // what a cycle may still read

    // The real-time thread's own.
    const TChunk* FFade = nullptr; // what a purge fades out, from FFadePos, for FFadeLeft frames
    bool FFadeLoop = false;
    Uint32 FFadePos = 0;
    int FFadeLeft = 0;
    const TChunk* FChunk = nullptr;
    bool FLoopChunk = false;
    Uint32 FPos = 0;
    Uint32 FSeq = 0;
};

} // namespace

std::unique_ptr<TSoundOutput> OpenPipeWireOutput(Uint32 limitMs, std::string& why)
{
    const Uint64 deadline = SDL_GetTicks64() + limitMs;
    const TPipeWireLibrary* pw = PipeWireLibrary(why);
    if (pw == nullptr)
        return nullptr;
    auto output = std::make_unique<PipeWireOutput>(*pw);
    if (!output->Open(deadline, why))
        return nullptr;
    return output;
}

} // namespace vcl
