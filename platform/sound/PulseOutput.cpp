// The pulse voice: libpulse by dlopen, a threaded main loop, a deep playback queue flushed on each cut.
//
// Why not SDL's own PulseAudio driver: it asks the server for a queue of one device buffer, so the
// buffer is at once the latency and the only protection against a late thread. At 256 frames that
// underruns all the time; at 2048 the bleat comes 45 to 90 ms after its call. Here the queue holds
// half a second, which no stall of a busy machine drains, and a new sound flushes it: the server
// rewinds and the new sound is heard within a few milliseconds. On PipeWire's pulse server the
// request size sets the graph's quantum, so it is kept at 512 frames there.
#include "PulseOutput.h"
#include "Realtime.h"

#include <SDL.h>
#include <pulse/pulseaudio.h>

#include <dlfcn.h>

#include <atomic>

namespace vcl {
namespace {

constexpr int kQueueFrames = kOutputRateHz / 2;  // 500 ms
constexpr int kRequestFramesPulseAudio = 2048;  // 46 ms between writes: few wake-ups of either side
constexpr int kRequestFramesPipeWire = 512;     // the quantum PipeWire runs the graph at for us
constexpr Uint32 kStopWaitMs = 100;
constexpr Uint32 kPollMs = 2;
constexpr Uint64 kBytesPerSecond = kOutputRateHz * kOutputBytesPerFrame;
// A one-shot counts as over this long after its length, measured from its start: the server starts
// a cut-in sound within a few milliseconds (PulseAudio) or a cycle or two (PipeWire's).
constexpr Uint64 kEndMarginMs = 40;
// Silence before each sound, which the server's rewind may eat into instead of the sound. PulseAudio
// was seen to eat up to 210 frames after a flush (the river's first 1.5 ms lost behind 128 frames of
// silence), PipeWire's pulse server none; there every millisecond counts against a quantum's delay.
constexpr int kLeadInFramesPulseAudio = 512;  // 11.6 ms
constexpr int kLeadInFramesPipeWire = 128;    // 2.9 ms

#define VUSK_PULSE_FUNCTIONS(X)                                                                                       \
    X(pa_threaded_mainloop_new) X(pa_threaded_mainloop_free) X(pa_threaded_mainloop_start)                           \
    X(pa_threaded_mainloop_stop) X(pa_threaded_mainloop_lock) X(pa_threaded_mainloop_unlock)                         \
    X(pa_threaded_mainloop_get_api) X(pa_context_new) X(pa_context_unref) X(pa_context_connect)                      \
    X(pa_context_disconnect) X(pa_context_get_state) X(pa_context_errno) X(pa_context_get_server_info)               \
    X(pa_context_set_state_callback) X(pa_stream_new) X(pa_stream_unref) X(pa_stream_connect_playback)              \
    X(pa_stream_disconnect) X(pa_stream_get_state) X(pa_stream_set_state_callback) X(pa_stream_set_write_callback)   \
    X(pa_stream_write) X(pa_stream_flush) X(pa_operation_get_state) X(pa_operation_unref) X(pa_strerror)

struct PulseLibrary {
#define VUSK_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    VUSK_PULSE_FUNCTIONS(VUSK_PULSE_MEMBER)
#undef VUSK_PULSE_MEMBER
};

// Loaded once and kept: the library's threads and callbacks may outlive any object of ours.
const PulseLibrary* Library(std::string& why)
{
    static PulseLibrary library;
    static std::string failure;
    static const bool loaded = [] {
        void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            failure = std::string("libpulse is not installed (") + dlerror() + ")";
            return false;
        }
#define VUSK_PULSE_LOAD(name)                                                                                         \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                        \
    if (library.name == nullptr) {                                                                                    \
        failure = "libpulse.so.0 has no " #name;                                                                      \
        return false;                                                                                                 \
    }
        VUSK_PULSE_FUNCTIONS(VUSK_PULSE_LOAD)
#undef VUSK_PULSE_LOAD
        return true;
    }();
    if (!loaded)
        why = failure;
    return loaded ? &library : nullptr;
}

// Polls `step` (called with the loop locked) until it says done (1) or failed (-1), or the deadline.
template <class Step>
int Await(const PulseLibrary& pa, pa_threaded_mainloop* loop, Uint64 deadline, Step step)
{
    for (;;) {
        pa.pa_threaded_mainloop_lock(loop);
        const int result = step();
        pa.pa_threaded_mainloop_unlock(loop);
        if (result != 0)
            return result;
        if (SDL_GetTicks64() >= deadline)
            return 0;
        SDL_Delay(1);
    }
}

// A threaded main loop with a context connected to the session's server.
class Connection {
public:
    explicit Connection(const PulseLibrary& pa) : FPa(pa) {}
    ~Connection()
    {
        if (FLoop == nullptr)
            return;
        if (FContext != nullptr) {
            FPa.pa_threaded_mainloop_lock(FLoop);
            FPa.pa_context_set_state_callback(FContext, nullptr, nullptr);
            FPa.pa_context_disconnect(FContext);
            FPa.pa_context_unref(FContext);
            FPa.pa_threaded_mainloop_unlock(FLoop);
        }
        FPa.pa_threaded_mainloop_stop(FLoop);
        FPa.pa_threaded_mainloop_free(FLoop);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open(Uint64 deadline, std::string& why)
    {
        FLoop = FPa.pa_threaded_mainloop_new();
        if (FLoop == nullptr) {
            why = "couldn't make a libpulse main loop";
            return false;
        }
        FContext = FPa.pa_context_new(FPa.pa_threaded_mainloop_get_api(FLoop), "Vusk");
        if (FContext == nullptr) {
            why = "couldn't make a libpulse context";
            return false;
        }
        FPa.pa_context_set_state_callback(FContext, OnState, this);
        if (FPa.pa_context_connect(FContext, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            why = std::string("no sound server answered (") + FPa.pa_strerror(FPa.pa_context_errno(FContext)) + ")";
            return false;
        }
        if (FPa.pa_threaded_mainloop_start(FLoop) < 0) {
            why = "couldn't start the libpulse main loop";
            return false;
        }
        const int ready = Await(FPa, FLoop, deadline, [this] {
            const pa_context_state_t state = FPa.pa_context_get_state(FContext);
            return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
        });
        if (ready < 0)
            why = std::string("no sound server answered (") + FPa.pa_strerror(FPa.pa_context_errno(FContext)) + ")";
        else if (ready == 0)
            why = "the sound server did not answer in time";
        return ready > 0;
    }

    bool AskServer(Uint64 deadline, TPulseServer& server, std::string& why)
    {
        struct Answer {
            TPulseServer* server;
            bool done = false;
        } answer{&server};
        FPa.pa_threaded_mainloop_lock(FLoop);
        pa_operation* asking = FPa.pa_context_get_server_info(
            FContext,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* a = static_cast<Answer*>(data);
                if (info != nullptr) {
                    a->server->name = info->server_name != nullptr ? info->server_name : "";
                    a->server->defaultSink = info->default_sink_name != nullptr ? info->default_sink_name : "";
                }
                a->done = true;
            },
            &answer);
        FPa.pa_threaded_mainloop_unlock(FLoop);
        if (asking == nullptr) {
            why = std::string("the sound server would not say its sink (") +
                  FPa.pa_strerror(FPa.pa_context_errno(FContext)) + ")";
            return false;
        }
        const int done = Await(FPa, FLoop, deadline, [&] {
            return answer.done ? 1 : FPa.pa_operation_get_state(asking) == PA_OPERATION_RUNNING ? 0 : -1;
        });
        FPa.pa_threaded_mainloop_lock(FLoop);
        FPa.pa_operation_unref(asking);
        FPa.pa_threaded_mainloop_unlock(FLoop);
        if (done <= 0) {
            why = "the sound server did not say its sink in time";
            return false;
        }
        return true;
    }

    const PulseLibrary& Pa() const { return FPa; }
    pa_threaded_mainloop* Loop() const { return FLoop; }
    pa_context* Context() const { return FContext; }
    bool Failed() const { return FFailed.load(); }

private:
    static void OnState(pa_context* context, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        const pa_context_state_t state = self->FPa.pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            self->FFailed.store(true);
    }

    const PulseLibrary& FPa;
    pa_threaded_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    std::atomic<bool> FFailed{false};
};

// Holds the main loop's lock for a scope.
class Locked {
public:
    explicit Locked(const Connection& c) : FConnection(c) { c.Pa().pa_threaded_mainloop_lock(c.Loop()); }
    ~Locked() { FConnection.Pa().pa_threaded_mainloop_unlock(FConnection.Loop()); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    const Connection& FConnection;
};

class PulseOutput final : public TSoundOutput {
public:
    explicit PulseOutput(std::unique_ptr<Connection> connection)
        : FConnection(std::move(connection)), FPa(FConnection->Pa())
    {
    }

    ~PulseOutput() override
    {
        if (FStream == nullptr)
            return;
        Locked lock(*FConnection);
        FPa.pa_stream_set_write_callback(FStream, nullptr, nullptr);
        FPa.pa_stream_set_state_callback(FStream, nullptr, nullptr);
        FPa.pa_stream_disconnect(FStream);
        FPa.pa_stream_unref(FStream);
    }

    bool OpenStream(const TPulseServer& server, Uint64 deadline, std::string& why)
    {
        const bool pipeWire = server.name.find("PipeWire") != std::string::npos;
        const Uint32 request = (pipeWire ? kRequestFramesPipeWire : kRequestFramesPulseAudio) * kOutputBytesPerFrame;
        FLeadInFrames = pipeWire ? kLeadInFramesPipeWire : kLeadInFramesPulseAudio;
        const pa_sample_spec format{SDL_BYTEORDER == SDL_LIL_ENDIAN ? PA_SAMPLE_S16LE : PA_SAMPLE_S16BE,
                                  static_cast<uint32_t>(kOutputRateHz), static_cast<uint8_t>(kOutputChannels)};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = kQueueFrames * kOutputBytesPerFrame;
        attr.prebuf = request;
        attr.minreq = request;
        attr.fragsize = static_cast<uint32_t>(-1);
        {
            Locked lock(*FConnection);
            FStream = FPa.pa_stream_new(FConnection->Context(), "Vusk", &format, nullptr);
            if (FStream == nullptr) {
                why = std::string("couldn't make a stream (") +
                      FPa.pa_strerror(FPa.pa_context_errno(FConnection->Context())) + ")";
                return false;
            }
            FPa.pa_stream_set_state_callback(FStream, OnState, this);
            FPa.pa_stream_set_write_callback(FStream, OnWrite, this);
            if (FPa.pa_stream_connect_playback(FStream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
                why = std::string("couldn't connect a stream (") +
                      FPa.pa_strerror(FPa.pa_context_errno(FConnection->Context())) + ")";
                return false;
            }
        }
        const int ready = Await(FPa, FConnection->Loop(), deadline, [this] {
            const pa_stream_state_t state = FPa.pa_stream_get_state(FStream);
            return state == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(state) ? 0 : -1;
        });
        if (ready < 0)
            why = std::string("the stream failed (") + FPa.pa_strerror(FPa.pa_context_errno(FConnection->Context())) +
                  ")";
        else if (ready == 0)
            why = "the stream did not start in time";
        if (ready <= 0)
            return false;
        // The server asks for its first data as the stream starts, on the thread that writes it.
        Await(FPa, FConnection->Loop(), deadline, [this] { return FLoopThread.load() != 0 ? 1 : 0; });
        if (FLoopThread.load() != 0)
            ScheduleInRealTime(FLoopThread.load());
        return true;
    }

    void Play(Sound sound, bool loop) override
    {
        const Mix_Chunk* chunk = sound.get(); // the server keeps a copy of what is written
        Locked lock(*FConnection);
        // The queue always holds something (silence when nothing plays), so a new sound always cuts
        // it; the server rewinds and the sound is heard at once. An emptied queue would instead make
        // the server drop the first milliseconds of whatever comes next.
        Unref(FPa.pa_stream_flush(FStream, nullptr, nullptr));
        WriteSilence(FLeadInFrames * kOutputBytesPerFrame);
        FChunk = chunk;
        FPos = 0;
        FLoop = loop;
        FActive = chunk != nullptr && chunk->alen >= kOutputBytesPerFrame;
        if (!FActive)
            return;
        if (loop) {
            WriteLoop(kQueueFrames * kOutputBytesPerFrame);
            return;
        }
        // All of a one-shot at once: nothing of ours has to run again for it to be heard whole.
        const Uint32 bytes = chunk->alen - chunk->alen % kOutputBytesPerFrame;
        Write(chunk->abuf, bytes);
        // The server's clock is no help for its end (PipeWire's pulse server reports it unevenly),
        // so it is reckoned from the start, generously: the sound after it will cut the queue.
        const Uint64 lengthMs = (Uint64{bytes} * 1000 + kBytesPerSecond - 1) / kBytesPerSecond;
        const Uint64 leadInMs = (Uint64{FLeadInFrames} * 1000 + kOutputRateHz - 1) / kOutputRateHz;
        FEndTicks = SDL_GetTicks64() + leadInMs + lengthMs + kEndMarginMs;
    }

    bool WaitEnd(Uint32 limitMs) override
    {
        const Uint64 deadline = SDL_GetTicks64() + limitMs;
        for (;;) {
            {
                Locked lock(*FConnection);
                if (!FActive || FLoop || SDL_GetTicks64() >= FEndTicks) {
                    FActive = false;
                    return true;
                }
            }
            if (Lost() || SDL_GetTicks64() >= deadline)
                break;
            SDL_Delay(kPollMs);
        }
        Stop();
        return false;
    }

    void Stop() override
    {
        pa_operation* flushing = nullptr;
        {
            Locked lock(*FConnection);
            FActive = false;
            FChunk = nullptr;
            flushing = FPa.pa_stream_flush(FStream, nullptr, nullptr);
        }
        if (flushing == nullptr)
            return;
        Await(FPa, FConnection->Loop(), SDL_GetTicks64() + kStopWaitMs,
              [&] { return FPa.pa_operation_get_state(flushing) == PA_OPERATION_RUNNING ? 0 : 1; });
        Locked lock(*FConnection);
        FPa.pa_operation_unref(flushing);
    }

    bool Playing() override
    {
        Locked lock(*FConnection);
        if (FActive && !FLoop && SDL_GetTicks64() >= FEndTicks)
            FActive = false;
        return FActive && !Lost();
    }

    bool Lost() const override { return FLost.load() || FConnection->Failed(); }
    const char* Name() const override { return "pulseaudio"; }

private:
    static void OnState(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        const pa_stream_state_t state = self->FPa.pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            self->FLost.store(true);
    }

    // The server wants more: the loop, or silence (a one-shot was written whole).
    static void OnWrite(pa_stream*, size_t bytes, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        if (self->FLoopThread.load() == 0)
            self->FLoopThread.store(KernelThreadId());
        if (self->FActive && self->FLoop)
            self->WriteLoop(bytes);
        else
            self->WriteSilence(bytes);
    }

    // With the lock held.
    void WriteSilence(std::size_t bytes)
    {
        static const Uint8 silence[kRequestFramesPulseAudio * kOutputBytesPerFrame] = {};
        bytes -= bytes % kOutputBytesPerFrame;
        while (bytes > 0) {
            const std::size_t n = std::min(bytes, sizeof silence);
            Write(silence, n);
            bytes -= n;
        }
    }

    // With the lock held.
    void WriteLoop(std::size_t bytes)
    {
        bytes -= bytes % kOutputBytesPerFrame;
        const Uint32 length = FChunk->alen - FChunk->alen % kOutputBytesPerFrame;
        while (bytes > 0) {
            const std::size_t n = std::min<std::size_t>(bytes, length - FPos);
            Write(FChunk->abuf + FPos, n);
            FPos = static_cast<Uint32>((FPos + n) % length);
            bytes -= n;
        }
    }

    void Write(const Uint8* data, std::size_t bytes)
    {
        if (FPa.pa_stream_write(FStream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            FLost.store(true);
    }

    void Unref(pa_operation* operation)
    {
        if (operation != nullptr)
            FPa.pa_operation_unref(operation);
    }

    std::unique_ptr<Connection> FConnection;
    const PulseLibrary& FPa;
    pa_stream* FStream = nullptr;
    std::atomic<bool> FLost{false};
    std::atomic<long> FLoopThread{0}; // the main loop's thread, which writes the queue
    Uint32 FLeadInFrames = kLeadInFramesPulseAudio;
    // The voice, guarded by the main loop's lock.
    const Mix_Chunk* FChunk = nullptr;
    Uint32 FPos = 0;
    bool FLoop = false;
    bool FActive = false; // something may still be heard: a loop, or a one-shot not yet over
    Uint64 FEndTicks = 0; // when the one-shot started last is over
};

bool Connect(Uint64 deadline, std::unique_ptr<Connection>& connection, TPulseServer& server, std::string& why)
{
    const PulseLibrary* pa = Library(why);
    if (pa == nullptr)
        return false;
    connection = std::make_unique<Connection>(*pa);
    return connection->Open(deadline, why) && connection->AskServer(deadline, server, why);
}

} // namespace

bool AskPulseServer(Uint32 limitMs, TPulseServer& server, std::string& why)
{
    std::unique_ptr<Connection> connection;
    return Connect(SDL_GetTicks64() + limitMs, connection, server, why);
}

std::unique_ptr<TSoundOutput> OpenPulseOutput(Uint32 limitMs, std::string& why)
{
    const Uint64 deadline = SDL_GetTicks64() + limitMs;
    std::unique_ptr<Connection> connection;
    TPulseServer server;
    if (!Connect(deadline, connection, server, why))
        return nullptr;
    if (server.defaultSink.empty()) {
        why = "the sound server has no output (no default sink)";
        return nullptr;
    }
    auto output = std::make_unique<PulseOutput>(std::move(connection));
    if (!output->OpenStream(server, deadline, why))
        return nullptr;
    return output;
}

} // namespace vcl
