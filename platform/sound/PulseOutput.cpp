// The pulse voice: a deep playback queue that is always fed, each new sound written over it from
// where the server's sink has read to, and the server asked where that was.
//
// Why not SDL's own PulseAudio driver: it asks the server for a queue of one device buffer, so the
// buffer is at once the latency and the only protection against a late thread. At 256 frames that
// underruns all the time; at 2048 the bleat comes 45 to 90 ms after its call. Here the queue holds
// half a second, which no stall of a busy machine drains, and the sink is asked to mix only 20 ms
// ahead of what is heard.
//
// Why not a flush: a flush leaves the server with nothing to play until the new sound arrives, so the
// sound began behind a pause and its end could only be guessed. A write that seeks to the sink's read
// index replaces the queue from the first frame the sink has not taken: the river plays up to the
// bleat with no pause, wherever the server is when the write reaches it. The server's answer to a
// timing request sent with the write says at which index of the stream the sound landed, and its
// clock which index is heard: a one-shot is over when its last frame is heard, and what follows it
// is written to start right after that frame.
#include "PulseOutput.h"
#include "Realtime.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

namespace vcl {
namespace {

constexpr int kQueueFrames = kOutputRateHz / 2; // 500 ms
// What the sink is asked to mix ahead of what is heard (PulseAudio sets its latency to the queue less
// two requests, so a request is the rest): press to bleat, at most.
constexpr int kSinkLatencyFrames = kOutputRateHz / 50; // 20 ms
constexpr int kRequestFramesPulseAudio = (kQueueFrames - kSinkLatencyFrames) / 2;
constexpr int kRequestFramesPipeWire = 512; // the quantum PipeWire runs the graph at for us
// Old sound may lie beyond the queue's length after a cut: a new one is written over this much more.
constexpr int kCoverFrames = kQueueFrames + kOutputRateHz / 10;
// A purge fades what plays out over kFadeFrames rather than cutting it with a click, starting this
// far ahead of what is heard: time for the write to reach the sink (PulseAudio) or for PipeWire's
// pulse server, which cannot take back what its graph has taken, to get it into its next cycle.
constexpr int kFadeFrames = 220; // 5 ms
constexpr int kFadeAheadFramesPulseAudio = 256; // 5.8 ms
constexpr int kFadeAheadFramesPipeWire = 1024;  // 23.2 ms
// A one-shot is over once the sink is about to take its last frame: what follows it is written then,
// to start right after that frame. The server is asked where the sink is from this long before.
constexpr int kFollowWindowFrames = kOutputRateHz / 25; // 40 ms
constexpr int kFollowMarginFrames = 220;                // 5 ms: for the write to reach the server
constexpr Uint32 kStopWaitMs = 100;
constexpr Uint32 kPollMs = 2;
constexpr Sint64 kBytesPerSecond = kOutputRateHz * kOutputBytesPerFrame;

constexpr Sint64 Bytes(int frames)
{
    return Sint64{frames} * kOutputBytesPerFrame;
}

class PulseOutput final : public TSoundOutput {
public:
    explicit PulseOutput(std::unique_ptr<TPulseConnection> connection)
        : FConnection(std::move(connection)), FPa(FConnection->Pa())
    {
    }

    ~PulseOutput() override
    {
        if (FStream == nullptr)
            return;
        TPulseLock lock(*FConnection);
        FPa.pa_stream_set_write_callback(FStream, nullptr, nullptr);
        FPa.pa_stream_set_state_callback(FStream, nullptr, nullptr);
        FPa.pa_stream_disconnect(FStream);
        FPa.pa_stream_unref(FStream);
        // A timing answer still on its way finds the stream gone and never calls back into us.
    }

    bool OpenStream(const TPulseServer& server, Uint64 deadline, std::string& why)
    {
        const bool pipeWire = server.name.find("PipeWire") != std::string::npos;
        const Uint32 request = static_cast<Uint32>(Bytes(pipeWire ? kRequestFramesPipeWire : kRequestFramesPulseAudio));
        FFadeAhead = Bytes(pipeWire ? kFadeAheadFramesPipeWire : kFadeAheadFramesPulseAudio);
        const pa_sample_spec format{SDL_BYTEORDER == SDL_LIL_ENDIAN ? PA_SAMPLE_S16LE : PA_SAMPLE_S16BE,
                                    static_cast<uint32_t>(kOutputRateHz), static_cast<uint8_t>(kOutputChannels)};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(Bytes(kQueueFrames));
        attr.prebuf = request;
        attr.minreq = request;
        attr.fragsize = static_cast<uint32_t>(-1);
        // The clock between the server's reports is reckoned here from the time of the last one.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        {
            TPulseLock lock(*FConnection);
            FStream = FPa.pa_stream_new(FConnection->Context(), "Vusk", &format, nullptr);
            if (FStream == nullptr) {
                why = "couldn't make a stream (" + FConnection->Error() + ")";
                return false;
            }
            FPa.pa_stream_set_state_callback(FStream, OnState, this);
            FPa.pa_stream_set_write_callback(FStream, OnWrite, this);
            if (FPa.pa_stream_connect_playback(FStream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
                why = "couldn't connect a stream (" + FConnection->Error() + ")";
                return false;
            }
        }
        const int ready = Await(FPa, FConnection->Loop(), deadline, [this] {
            const pa_stream_state_t state = FPa.pa_stream_get_state(FStream);
            return state == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(state) ? 0 : -1;
        });
        if (ready < 0)
            why = "the stream failed (" + FConnection->Error() + ")";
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
        const TChunk* chunk = sound.get(); // the server keeps a copy of what is written
        TPulseLock lock(*FConnection);
        // After a one-shot that was waited for, from its last frame (the sink has read at least as far
        // as when the server said, just before); else at once, from the first frame it has not taken.
        const Sint64 after = FFollow && FPlaced ? std::max<Sint64>(0, FEnd - FReadAt) : 0;
        FFollow = false;
        FActive = chunk != nullptr && chunk->Bytes >= kOutputBytesPerFrame;
        FChunk = FActive ? chunk : nullptr;
        FLoop = loop;
        FLength = FActive ? Sint64{chunk->Bytes - chunk->Bytes % kOutputBytesPerFrame} : 0;
        Cut(after, std::max(loop ? Bytes(kQueueFrames) : FLength, Bytes(kCoverFrames)));
    }

    bool WaitEnd(Uint32 limitMs) override
    {
        const Uint64 deadline = SDL_GetTicks64() + limitMs;
        for (;;) {
            Uint32 sleepMs = 1;
            {
                TPulseLock lock(*FConnection);
                if (!FActive || FLoop)
                    return true;
                // Only the server's word counts: its clock runs on while a busy sink lags behind it.
                if (FPlaced && FReadAt >= FEnd - Bytes(kFollowMarginFrames)) {
                    FActive = false;
                    FFollow = true;
                    return true;
                }
                const Sint64 heard = Heard();
                const Sint64 early = FPlaced && heard >= 0 ? FEnd - Bytes(kFollowWindowFrames) - heard : 0;
                if (early > 0)
                    sleepMs = static_cast<Uint32>(std::max<Sint64>(1, early * 1000 / kBytesPerSecond));
                else if (FPlaced && FAnswered == FAsked)
                    Ask(); // where the sink has read to, nearer the end each time
            }
            if (Lost() || SDL_GetTicks64() >= deadline)
                break;
            SDL_Delay(std::min<Uint32>(sleepMs, static_cast<Uint32>(deadline - SDL_GetTicks64())));
        }
        Stop();
        return false;
    }

    void Stop() override
    {
        {
            TPulseLock lock(*FConnection);
            const Sint64 heard = Heard();
            if (FPlaced && heard >= 0) {
                // Where the queue holds is known to the frame: what plays there, faded out.
                const Sint64 at = heard + FFadeAhead;
                const Sint64 queued = FWriteIndex;
                WriteFade(at);
                Silence();
                WriteContent(FWriteIndex, std::max<Sint64>(0, queued - FWriteIndex));
                FSilentFrom = at + Bytes(kFadeFrames);
            } else {
                Silence();
                Cut(0, Bytes(kCoverFrames));
                FSilentFrom = -1; // known once the server says where the cut landed
            }
        }
        // Returns once the silence is heard, so that whatever ends next, the window or the process,
        // ends in silence.
        const Uint64 deadline = SDL_GetTicks64() + kStopWaitMs;
        while (!Lost() && SDL_GetTicks64() < deadline) {
            {
                TPulseLock lock(*FConnection);
                if (FSilentFrom < 0 && FPlaced)
                    FSilentFrom = FChunkAt;
                const Sint64 heard = Heard();
                if (heard < 0 || (FSilentFrom >= 0 && heard >= FSilentFrom))
                    return;
            }
            SDL_Delay(1);
        }
    }

    bool Playing() override
    {
        TPulseLock lock(*FConnection);
        if (FActive && !FLoop && FPlaced) {
            const Sint64 heard = Heard();
            if (heard >= 0 && heard >= FEnd)
                FActive = false;
        }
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

    // The server wants more: whatever plays goes on.
    static void OnWrite(pa_stream*, size_t bytes, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        if (self->FLoopThread.load() == 0)
            self->FLoopThread.store(KernelThreadId());
        self->WriteContent(self->FWriteIndex, static_cast<Sint64>(bytes - bytes % kOutputBytesPerFrame));
    }

    // The server's timing: where the sink has read to, and where the last cut landed.
    static void OnTiming(pa_stream* stream, int success, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        const pa_timing_info* timing = success ? self->FPa.pa_stream_get_timing_info(stream) : nullptr;
        if (timing != nullptr && !timing->read_index_corrupt)
            self->FReadAt = timing->read_index;
        if (++self->FAnswered != self->FAsked || self->FPlaced)
            return; // a later question is on its way, or nothing waits for the answer
        if (timing == nullptr || timing->write_index_corrupt) {
            self->Ask(); // asked again; the cut plays meanwhile
            return;
        }
        // libpulse has added what was written after the question.
        self->FWriteIndex = timing->write_index;
        self->FChunkAt = self->FWriteIndex - self->FCutBytes - self->FWrittenSinceCut;
        self->FEnd = self->FChunkAt + self->FLength;
        self->FPlaced = true;
    }

    // With the lock held. The index of the stream heard now, by the server's clock; -1 before the
    // server has said.
    Sint64 Heard() const
    {
        pa_usec_t usec = 0;
        if (FPa.pa_stream_get_time(FStream, &usec) < 0)
            return -1;
        return static_cast<Sint64>(usec * kOutputRateHz / 1000000) * kOutputBytesPerFrame;
    }

    // With the lock held: the voice's sound from its beginning, `after` bytes beyond what the sink has
    // read, over `bytes` of the queue; then the server is asked where it landed.
    void Cut(Sint64 after, Sint64 bytes)
    {
        FPos = 0;
        FPlaced = false;
        FCutBytes = bytes;
        FWrittenSinceCut = 0;
        WriteNext(bytes, after, PA_SEEK_RELATIVE_ON_READ);
        Ask();
    }

    // With the lock held: asks the server for its timing (OnTiming).
    void Ask()
    {
        if (pa_operation* asking = FPa.pa_stream_update_timing_info(FStream, OnTiming, this)) {
            ++FAsked;
            FPa.pa_operation_unref(asking);
        } else {
            FLost.store(true);
        }
    }

    void Silence()
    {
        FActive = false;
        FFollow = false;
        FChunk = nullptr;
        FLoop = false;
        FLength = 0;
    }

    // With the lock held, where the cut has landed: what plays from `at` on, faded out.
    void WriteFade(Sint64 at)
    {
        Sint16 faded[kFadeFrames * kOutputChannels] = {};
        for (int i = 0; FChunk != nullptr && i < kFadeFrames; ++i) {
            Sint64 offset = at + Bytes(i) - FChunkAt;
            if (offset < 0)
                continue;
            if (FLoop)
                offset %= FLength;
            if (offset >= FLength)
                break;
            Sint16 frame[kOutputChannels];
            FChunk->CopyOut(static_cast<Uint32>(offset), reinterpret_cast<Uint8*>(frame), kOutputBytesPerFrame);
            for (int c = 0; c < kOutputChannels; ++c)
                faded[i * kOutputChannels + c] = static_cast<Sint16>(frame[c] * (kFadeFrames - i) / kFadeFrames);
        }
        Write(reinterpret_cast<const Uint8*>(faded), sizeof faded, at, PA_SEEK_ABSOLUTE);
        FWriteIndex = at + Sint64{sizeof faded};
    }

    // With the lock held: what the voice plays next, at stream index `at` once the cut's place is
    // known, else after what was written last.
    void WriteContent(Sint64 at, Sint64 bytes)
    {
        if (!FPlaced) {
            WriteNext(bytes, 0, PA_SEEK_RELATIVE);
            FWrittenSinceCut += bytes;
            return;
        }
        WriteNext(bytes, at, at == FWriteIndex ? PA_SEEK_RELATIVE : PA_SEEK_ABSOLUTE);
        FWriteIndex = at + bytes;
    }

    // With the lock held: `bytes` of what plays next, the first piece sought with (`offset`, `seek`).
    void WriteNext(Sint64 bytes, Sint64 offset, pa_seek_mode_t seek)
    {
        static const Uint8 silence[sizeof FPiece] = {};
        if (seek == PA_SEEK_RELATIVE)
            offset = 0;
        while (bytes > 0) {
            const bool sounding = FChunk != nullptr && (FLoop || FPos < FLength);
            const Sint64 n = std::min({bytes, sounding ? FLength - FPos : bytes, Sint64{sizeof FPiece}});
            if (sounding)
                FChunk->CopyOut(static_cast<Uint32>(FPos), FPiece, static_cast<Uint32>(n));
            Write(sounding ? FPiece : silence, static_cast<std::size_t>(n), offset, seek);
            if (sounding)
                FPos = FLoop ? (FPos + n) % FLength : FPos + n;
            seek = PA_SEEK_RELATIVE;
            offset = 0;
            bytes -= n;
        }
    }

    // With the lock held.
    void Write(const Uint8* data, std::size_t bytes, Sint64 offset, pa_seek_mode_t seek)
    {
        if (FPa.pa_stream_write(FStream, data, bytes, nullptr, offset, seek) < 0)
            FLost.store(true);
    }

    std::unique_ptr<TPulseConnection> FConnection;
    const TPulseLibrary& FPa;
    pa_stream* FStream = nullptr;
    std::atomic<bool> FLost{false};
    std::atomic<long> FLoopThread{0}; // the main loop's thread, which writes the queue
    Sint64 FFadeAhead = Bytes(kFadeAheadFramesPulseAudio);
    // The voice, guarded by the main loop's lock; indexes are bytes of the stream from its start.
    const TChunk* FChunk = nullptr;
    Uint8 FPiece[8192]; // what is written next, read out of the chunk
    Sint64 FLength = 0;   // its whole frames, in bytes
    bool FLoop = false;
    Sint64 FPos = 0;      // the chunk's byte that the next write goes on with
    bool FActive = false; // something may still be heard: a loop, or a one-shot not yet over
    bool FFollow = false; // the one-shot was heard to its end: what comes next starts after it
    // Where the last cut landed, once the server has said (FPlaced).
    bool FPlaced = true;
    Sint64 FChunkAt = 0;    // the chunk's first frame
    Sint64 FEnd = 0;        // the one-shot's end
    Sint64 FWriteIndex = 0; // where the queue ends
    Sint64 FCutBytes = 0;   // written by the cut itself
    Sint64 FWrittenSinceCut = 0;
    Sint64 FReadAt = -1;    // where the sink had read to when the server last said
    Sint64 FSilentFrom = 0; // what a purge waits to be heard
    int FAsked = 0; // timing questions, and answers: the last answer is the freshest
    int FAnswered = 0;
};

} // namespace

std::unique_ptr<TSoundOutput> OpenPulseOutput(Uint32 limitMs, std::string& why)
{
    const Uint64 deadline = SDL_GetTicks64() + limitMs;
    std::unique_ptr<TPulseConnection> connection;
    TPulseServer server;
    if (!ConnectPulse(deadline, connection, server, why))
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
