// Recorder: parec or pw-record into a pipe, a thread that reads it and stamps each piece's arrival.
#include "harness/recorder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "harness/sound_server.h"

namespace e2e {
namespace {

// Runs a recording tool under a shell with its output on a pipe and collects that output on a
// thread. For each read the thread appends the bytes and one entry holding the arrival time and
// the frame at which they begin; one mutex guards both vectors. The thread stops when the pipe
// ends, so the recorder process has to be ended before the thread is joined.
constexpr std::size_t kReadBytes = 1 << 16;
constexpr std::chrono::seconds kWindow{1};
constexpr std::chrono::seconds kStopGrace{5};

std::chrono::steady_clock::duration PlayTime(std::size_t frames, int rateHz)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / rateHz));
}

// A piece's offset as a time point: its arrival less the time the frames before its last quantum
// take to play. The graph's quantum is no larger than the recorder's, so the last one began this far
// in; `quantumFrames` 0: a recorder that does not hand over whole cycles.
std::chrono::steady_clock::time_point Offset(const RecordedPiece& p, int rateHz, std::size_t quantumFrames)
{
    const std::size_t last = quantumFrames == 0 ? p.frames : std::min(p.frames, quantumFrames);
    return p.at - PlayTime(p.firstFrame + p.frames - last, rateHz);
}

// The trial run of chrt finds out whether real-time priority is allowed. Both branches use exec,
// so the recorder takes the shell's place and a signal sent to the Process reaches the recorder
// itself.
std::string Command(const SoundServer& server, int pipewireQuantum, int fd)
{
    const std::string sink = SoundServer::kSink;
    const std::string rate = std::to_string(SoundServer::kRateHz);
    std::string command;
    if (server.Kind() == SoundServerKind::PulseAudio)
        command = "parec --device=" + sink + ".monitor --raw --format=s16le --rate=" + rate +
                  " --channels=2 --latency-msec=5";
    else
        command = "pw-record --target " + sink + " -P '{ stream.capture.sink = true }' --latency " +
                  std::to_string(pipewireQuantum) + " --rate " + rate + " --channels 2 --format s16 -";
    command += " >/dev/fd/" + std::to_string(fd); // the shell's >&N takes one digit only
    // The instrument must not drop what the server played: a recorder that misses its turn loses
    // a quantum, which would read as a dropout of the game. Real time where the test may.
    return "if chrt -f 10 true 2>/dev/null; then exec chrt -f 10 " + command + "; else exec " + command + "; fi";
}

} // namespace

Recorder::Recorder(const SoundServer& server, int pipewireQuantum, std::chrono::milliseconds timeout)
    : rateHz_(SoundServer::kRateHz),
      quantumFrames_(server.Kind() == SoundServerKind::PipeWire ? static_cast<std::size_t>(pipewireQuantum) : 0)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot create a pipe for the recorder: ") + std::strerror(errno));
    try {
        process_ = std::make_unique<Process>(
            std::vector<std::string>{"sh", "-c", Command(server, pipewireQuantum, pipeFds[1])},
            server.ClientEnvironment(), std::vector<int>{pipeFds[1]});
    } catch (...) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        throw;
    }
    close(pipeFds[1]);
    reader_ = std::thread([this, fd = pipeFds[0]] { Read(fd); });
    if (!WaitFrames(1, timeout)) {
        const std::string log = Log();
        process_->Kill();
        reader_.join();
        throw std::runtime_error("the recorder recorded nothing; it said:\n" + log);
    }
}

Recorder::~Recorder()
{
    process_->Signal(SIGTERM);
    if (!process_->WaitExit(kStopGrace))
        process_->Kill();
    reader_.join();
}

void Recorder::Read(int fd)
{
    std::vector<unsigned char> buffer(kReadBytes);
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        const Clock::time_point at = Clock::now();
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t first = bytes_.size() / kBytesPerFrame;
        bytes_.insert(bytes_.end(), buffer.data(), buffer.data() + got);
        pieces_.push_back({at, first, bytes_.size() / kBytesPerFrame - first});
    }
    close(fd);
}

std::size_t Recorder::Frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size() / kBytesPerFrame;
}

// Leaves out a frame that has only partly arrived: of 10 bytes, 8 are returned.
std::vector<unsigned char> Recorder::Bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<unsigned char>(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(
                                                                             bytes_.size() / kBytesPerFrame * kBytesPerFrame));
}

bool Recorder::WaitFrames(std::size_t frames, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return Frames() >= frames; }, timeout);
}

std::optional<Recorder::Clock::time_point> Recorder::LeftServerAt(std::size_t frame) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto holding = std::upper_bound(pieces_.begin(), pieces_.end(), frame,
                                          [](std::size_t f, const Piece& p) { return f < p.firstFrame; });
    if (holding == pieces_.begin() || frame >= bytes_.size() / kBytesPerFrame)
        return std::nullopt;
    const Clock::time_point arrived = std::prev(holding)->at;
    // Offsets as time points: the arrival less the time the frames before the piece take to play.
    Clock::time_point offset = arrived - PlayTime(frame, rateHz_);
    for (const Piece& p : pieces_)
        if (p.at >= arrived - kWindow && p.at <= arrived + kWindow)
            offset = std::min(offset, Offset(p, rateHz_, quantumFrames_));
    return offset + PlayTime(frame, rateHz_);
}

std::chrono::duration<double, std::milli> TimeLostAt(const std::vector<RecordedPiece>& pieces, std::size_t frame,
                                                      int rateHz, std::size_t quantumFrames,
                                                      std::chrono::milliseconds window)
{
    const auto around = std::find_if(pieces.begin(), pieces.end(), [&](const RecordedPiece& p) { return p.firstFrame > frame; });
    if (around == pieces.begin() || around == pieces.end())
        return {};
    const auto offset = [&](const RecordedPiece& p) { return Offset(p, rateHz, quantumFrames); };
    const auto from = std::prev(around)->at - window;
    const auto to = around->at + window;
    auto before = offset(*std::prev(around));
    for (auto p = pieces.begin(); p != around; ++p)
        if (p->at >= from)
            before = std::min(before, offset(*p));
    auto after = offset(*around);
    for (auto p = around; p != pieces.end() && p->at <= to; ++p)
        after = std::min(after, offset(*p));
    return after - before;
}

std::chrono::duration<double, std::milli> Recorder::TimeLostAt(std::size_t frame) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return e2e::TimeLostAt(pieces_, frame, rateHz_, quantumFrames_, kWindow);
}

std::string Recorder::Log() const
{
    return process_->Output();
}

} // namespace e2e
