// Audio matching for the sound tests: what SDL's disk driver wrote, sources converted to its format,
// and normalised cross-correlation to find one in the other.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace audio {

// The device as the sound layer opens it, which the disk driver writes unchanged: signed 16-bit
// little-endian, two interleaved channels, 44,100 frames a second, mixed 256 frames at a time.
inline constexpr int kRateHz = 44100;
inline constexpr int kChannels = 2;
inline constexpr int kBytesPerFrame = 4;
inline constexpr std::size_t kBufferFrames = 256;
// The driver writes through a 4 KiB stdio buffer, so the file's size may lag what the device has
// taken by up to this many frames (all of it is in the file once the device is closed).
inline constexpr std::size_t kFileLagFrames = 4096 / kBytesPerFrame;

// Interleaved stereo samples in the device format, full scale 1.0.
struct Pcm {
    std::vector<float> samples;
    std::size_t Frames() const { return samples.size() / kChannels; }
};

// Signed 16-bit little-endian interleaved stereo bytes (a disk-driver file, a server's recording).
Pcm FromS16(const unsigned char* bytes, std::size_t count);
// The whole of a disk-driver output file (empty when there is none).
Pcm ReadRaw(const std::string& path);
// The same once the process that wrote it has exited with the device open. Its exit flushes the
// driver's stdio buffer without the driver thread's lock and may write stale parts of it: blocks that
// repeat, byte for byte, the one 4 KiB before them, in the file's last 4 KiB. The file is cut before
// the first such block, nothing being known of what the device played there.
Pcm ReadRawAfterExit(const std::string& path);
// How many whole frames the file holds now, without reading it.
std::size_t RawFrames(const std::string& path);
// A RIFF WAVE image converted to the device format by SDL_AudioCVT, as SDL converts it (the
// layer widens a sound at half the device's rate itself, which differs from this by very little).
// Throws std::runtime_error naming SDL's reason when the image cannot be read.
Pcm ToDeviceFormat(const void* riff, std::size_t bytes);
// The same for a WAVE file.
Pcm LoadWav(const std::string& path);
// The same, read once per path for the whole test program (not thread-safe).
const Pcm& LoadWavOnce(const std::string& path);

// Similarity at or above this means "the same sound": a clip played unchanged scores 1.
inline constexpr double kSame = 0.9;

// Normalised cross-correlation of the output's frames [at, at + n) with the clip's frames
// [clipFrom, clipFrom + n), the clip read as an endless loop. Two silent stretches count as alike.
double Similarity(const Pcm& out, std::size_t at, const Pcm& clip, std::size_t clipFrom, std::size_t n);

// The first frame in [from, to] where the clip's beginning starts in the output; nullopt when it
// does not.
std::optional<std::size_t> Find(const Pcm& out, const Pcm& clip, std::size_t from = 0,
                                std::size_t to = static_cast<std::size_t>(-1));

// How many frames from `at` the output goes on being the clip played from its beginning, repeated
// when `loop`; measured in blocks of kBufferFrames, the last block of a one-shot clip included, and
// within the block where it stops to 16 frames (a server cuts a sound at any frame). 0 when the first
// block is not the clip's.
std::size_t Follows(const Pcm& out, std::size_t at, const Pcm& clip, bool loop);

// True when no sample of frames [from, to) is louder than the least step above silence.
bool Silent(const Pcm& out, std::size_t from, std::size_t to);
// The first frame at or after `from` that is not silent; Frames() when there is none.
std::size_t NextSound(const Pcm& out, std::size_t from);

// A sound the output may hold, by name.
struct Known {
    std::string name;
    const Pcm* clip;
    bool loop;
};

// One stretch of the output: a known clip from its beginning (name "?" for anything else), `frames`
// long; a loop's stretch runs until something else cuts it.
struct Segment {
    std::string name;
    std::size_t at;
    std::size_t frames;
};

// The output from `from` cut into what sounds in it, in order; the silence between them left out, and
// the ramp (up to a block) with which a server ends a sound it cuts.
std::vector<Segment> Segments(const Pcm& out, std::size_t from, const std::vector<Known>& known);
// "river 0.012 s + 1.300 s, bee 1.312 s + 0.693 s", for failure messages.
std::string Describe(const std::vector<Segment>& segments);
std::vector<std::string> Names(const std::vector<Segment>& segments);

// Seconds, for readable failure messages.
double Seconds(std::size_t frames);

} // namespace audio
