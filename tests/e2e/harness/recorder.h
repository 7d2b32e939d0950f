// Recorder: what a SoundServer's sink plays, recorded from its monitor as it happens, with the time
// each piece reached this process, so that a frame of the recording can be put on the test's clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/process.h"
#include "harness/wait.h"

namespace e2e {

class SoundServer;

// A piece of a recording as it reached the test: when, the first frame it holds, and how many.
struct RecordedPiece {
    std::chrono::steady_clock::time_point at;
    std::size_t firstFrame;
    std::size_t frames;
};

// How much playing time the recording lost at `frame`: frames the server never delivered to the
// recorder, or the recorder never wrote, make every later piece arrive that much later than the
// frames before it say. Read as the least offset (arrival less the frames before it at `rateHz`) of
// the pieces within `window` after the frame less that of the pieces within `window` before it:
// late reads make no piece earlier, so the least offsets hold. A piece is dated by the last of the
// `quantumFrames` cycles it holds (0: a recorder that hands over no whole cycles). Zero where a side
// has no piece.
std::chrono::duration<double, std::milli> TimeLostAt(const std::vector<RecordedPiece>& pieces, std::size_t frame,
                                                      int rateHz, std::size_t quantumFrames,
                                                      std::chrono::milliseconds window);

class Recorder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kBytesPerFrame = 4;

    // Records SoundServer::kSink's monitor as signed 16-bit little-endian stereo at the sink's rate:
    // parec on PulseAudio, pw-record on PipeWire, each asking for small pieces. On PipeWire the
    // recorder asks for a quantum of `pipewireQuantum` frames (a desktop's usual one): no smaller
    // than what the client under test asks, so that recording never changes the quantum it gets. Returns once
    // the first piece has arrived, so that what is played from then on is all recorded. Throws
    // std::runtime_error when the recorder cannot be started or records nothing within `timeout`.
    explicit Recorder(const SoundServer& server, int pipewireQuantum = 1024,
                      std::chrono::milliseconds timeout = kPatience);
    // Stops the recorder.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Whole frames recorded so far.
    std::size_t Frames() const;
    // The recording so far: interleaved samples, little-endian bytes as the recorder wrote them.
    std::vector<unsigned char> Bytes() const;
    // Waits until at least `frames` frames have been recorded; false once `timeout` has passed.
    bool WaitFrames(std::size_t frames, std::chrono::milliseconds timeout = kPatience) const;
    // When `frame` left the server, on this process's steady clock. A piece that arrives at t and
    // begins with frame s shows that s had left by t; the server plays at a steady rate, so frame n
    // left at offset + n / rate, and the offset taken is the least that the pieces arriving within a
    // second of the frame allow: late reads of this process make no frame later, and a timeline
    // that jumps (the server or the recording restarted) is read locally. pw-record hands over whole
    // quanta and often two in one read: such a piece shows that its last quantum had left by t, or
    // every frame of a second of them would read one cycle late. nullopt before the frame has been
    // recorded.
    std::optional<Clock::time_point> LeftServerAt(std::size_t frame) const;
    // TimeLostAt this recording's frame, over a second either side.
    std::chrono::duration<double, std::milli> TimeLostAt(std::size_t frame) const;
    // What the recorder has written to its standard error, for failure messages.
    std::string Log() const;

private:
    using Piece = RecordedPiece;
    void Read(int fd);

    int rateHz_;
    std::size_t quantumFrames_; // the most one cycle of the recorder hands over; 0: not in cycles
    std::unique_ptr<Process> process_;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<unsigned char> bytes_;
    std::vector<Piece> pieces_;
};

} // namespace e2e
