// Audio matching for the sound tests: reading the disk driver's output, converting sources, correlating.
#include "audio_match.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace audio {
namespace {

constexpr float kFullScale = 32768.0f;
// One step of a 16-bit sample: anything at or below it is silence.
constexpr float kSilence = 1.0f / kFullScale;
// Long enough (46 ms) that a sound's opening cannot be mistaken for another part of any clip.
constexpr std::size_t kProbeFrames = 2048;
constexpr double kNoEnergy = 1e-9;
constexpr std::size_t kRefineFrames = 64;
// The precision to which a cut inside a block is found.
constexpr std::size_t kCutFrames = 16;

} // namespace

Pcm FromS16(const unsigned char* bytes, std::size_t count)
{
    Pcm pcm;
    pcm.samples.resize(count / 2);
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
        const auto v = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        pcm.samples[i] = static_cast<float>(v) / kFullScale;
    }
    pcm.samples.resize(pcm.Frames() * kChannels);
    return pcm;
}

namespace {

float At(const Pcm& clip, std::size_t sample, bool loop)
{
    if (loop)
        return clip.samples[sample % clip.samples.size()];
    return sample < clip.samples.size() ? clip.samples[sample] : 0.0f;
}

} // namespace

Pcm ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<Uint8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return FromS16(bytes.data(), bytes.size());
}

Pcm ReadRawAfterExit(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<Uint8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::size_t kBlock = kBufferFrames * kBytesPerFrame;
    constexpr std::size_t kStdioBuffer = kFileLagFrames * kBytesPerFrame;
    const std::size_t whole = bytes.size() / kBlock * kBlock;
    for (std::size_t at = std::max(whole, 2 * kStdioBuffer) - kStdioBuffer; at + kBlock <= whole; at += kBlock) {
        const auto block = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        const bool sounds = std::any_of(block, block + kBlock, [](Uint8 b) { return b != 0; });
        if (sounds && std::equal(block, block + kBlock, block - static_cast<std::ptrdiff_t>(kStdioBuffer))) {
            bytes.resize(at);
            break;
        }
    }
    return FromS16(bytes.data(), bytes.size());
}

std::size_t RawFrames(const std::string& path)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::size_t>(bytes) / kBytesPerFrame;
}

Pcm ToDeviceFormat(const void* riff, std::size_t bytes)
{
    SDL_AudioSpec source{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(SDL_RWFromConstMem(riff, static_cast<int>(bytes)), 1, &source, &buffer, &length) == nullptr)
        throw std::runtime_error(std::string("couldn't read the wave: ") + SDL_GetError());
    SDL_AudioCVT cvt{};
    if (SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, AUDIO_S16LSB, kChannels, kRateHz) < 0) {
        SDL_FreeWAV(buffer);
        throw std::runtime_error(std::string("couldn't convert the wave: ") + SDL_GetError());
    }
    std::vector<Uint8> converted(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
    std::copy(buffer, buffer + length, converted.begin());
    SDL_FreeWAV(buffer);
    cvt.buf = converted.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
        throw std::runtime_error(std::string("couldn't convert the wave: ") + SDL_GetError());
    const std::size_t convertedBytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
    return FromS16(converted.data(), convertedBytes);
}

Pcm LoadWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        throw std::runtime_error("couldn't read " + path);
    return ToDeviceFormat(bytes.data(), bytes.size());
}

const Pcm& LoadWavOnce(const std::string& path)
{
    static std::map<std::string, Pcm> loaded;
    auto it = loaded.find(path);
    if (it == loaded.end())
        it = loaded.emplace(path, LoadWav(path)).first;
    return it->second;
}

double Similarity(const Pcm& out, std::size_t at, const Pcm& clip, std::size_t clipFrom, std::size_t n)
{
    if (at >= out.Frames() || clip.samples.empty())
        return 0.0;
    n = std::min(n, out.Frames() - at);
    double dot = 0, outEnergy = 0, clipEnergy = 0;
    for (std::size_t i = 0; i < n * kChannels; ++i) {
        const double o = out.samples[at * kChannels + i];
        const double c = At(clip, clipFrom * kChannels + i, true);
        dot += o * c;
        outEnergy += o * o;
        clipEnergy += c * c;
    }
    if (outEnergy < kNoEnergy || clipEnergy < kNoEnergy)
        return outEnergy < kNoEnergy && clipEnergy < kNoEnergy ? 1.0 : 0.0;
    return dot / std::sqrt(outEnergy * clipEnergy);
}

std::optional<std::size_t> Find(const Pcm& out, const Pcm& clip, std::size_t from, std::size_t to)
{
    const std::size_t probe = std::min(kProbeFrames, clip.Frames());
    if (probe == 0 || out.Frames() < probe)
        return std::nullopt;
    to = std::min(to, out.Frames() - probe);
    // Running energy of the output's window, so that silent stretches cost nothing.
    double windowEnergy = 0;
    auto energyOf = [&out](std::size_t frame) {
        double e = 0;
        for (int c = 0; c < kChannels; ++c)
            e += static_cast<double>(out.samples[frame * kChannels + c]) * out.samples[frame * kChannels + c];
        return e;
    };
    for (std::size_t i = 0; i < probe && from + i < out.Frames(); ++i)
        windowEnergy += energyOf(from + i);
    for (std::size_t at = from; at <= to; ++at) {
        if (at > from)
            windowEnergy += energyOf(at + probe - 1) - energyOf(at - 1);
        if (windowEnergy <= kNoEnergy || Similarity(out, at, clip, 0, probe) < kSame)
            continue;
        // Neighbouring frames of a smooth sound look alike too: take the best of the next few.
        std::size_t best = at;
        double bestScore = Similarity(out, at, clip, 0, probe);
        for (std::size_t next = at + 1; next <= std::min(to, at + kRefineFrames); ++next) {
            const double score = Similarity(out, next, clip, 0, probe);
            if (score > bestScore) {
                best = next;
                bestScore = score;
            }
        }
        return best;
    }
    return std::nullopt;
}

std::size_t Follows(const Pcm& out, std::size_t at, const Pcm& clip, bool loop)
{
    std::size_t run = 0;
    while (at + run < out.Frames()) {
        std::size_t n = std::min(kBufferFrames, out.Frames() - at - run);
        if (!loop)
            n = std::min(n, clip.Frames() - run);
        if (n == 0)
            break;
        if (Similarity(out, at + run, clip, run, n) < kSame) {
            // A server cuts a sound at any frame: the part of the block before the cut still counts,
            // once whole blocks have shown where the clip lies. Before that, a few dozen frames of a
            // smooth opening correlate with almost anything (a tone found a period early would pass).
            std::size_t part = run > 0 ? n : 0;
            while (part > kCutFrames && Similarity(out, at + run, clip, run, part) < kSame)
                part -= kCutFrames;
            if (part > kCutFrames)
                run += part;
            break;
        }
        run += n;
    }
    return run;
}

bool Silent(const Pcm& out, std::size_t from, std::size_t to)
{
    return NextSound(out, from) >= std::min(to, out.Frames());
}

std::size_t NextSound(const Pcm& out, std::size_t from)
{
    for (std::size_t i = from * kChannels; i < out.samples.size(); ++i)
        if (std::fabs(out.samples[i]) > kSilence)
            return i / kChannels;
    return out.Frames();
}

std::vector<Segment> Segments(const Pcm& out, std::size_t from, const std::vector<Known>& known)
{
    std::vector<Segment> found;
    std::size_t pos = from;
    for (;;) {
        const std::size_t sound = NextSound(out, pos);
        if (sound >= out.Frames())
            break;
        // A clip may open with a few silent frames, and a cut lands anywhere in a mixed buffer. A
        // server cuts at any frame: the loop before may have been followed up to a block into the
        // quiet opening of what cut it, so the search goes back that far.
        const bool afterLoop = !found.empty() && found.back().name != "?" && found.back().frames > 1;
        const std::size_t back = afterLoop ? std::min(kBufferFrames, found.back().frames - 1) : 0;
        const Known* best = nullptr;
        std::size_t bestAt = 0;
        for (const Known& k : known) {
            // A tone repeats itself: an opening found a few periods early does not go on as the clip.
            std::optional<std::size_t> at = Find(out, *k.clip, pos - back, sound + kBufferFrames);
            while (at && Follows(out, *at, *k.clip, k.loop) == 0)
                at = Find(out, *k.clip, *at + 1, sound + kBufferFrames);
            if (at && (best == nullptr || *at < bestAt)) {
                best = &k;
                bestAt = *at;
            }
        }
        if (best == nullptr) {
            if (!found.empty() && found.back().name == "?" && found.back().at + found.back().frames == sound)
                found.back().frames += kBufferFrames;
            else
                found.push_back({"?", sound, kBufferFrames});
            pos = sound + kBufferFrames;
            continue;
        }
        if (bestAt < pos)
            found.back().frames = bestAt - found.back().at;
        const std::size_t run = std::max<std::size_t>(1, Follows(out, bestAt, *best->clip, best->loop));
        found.push_back({best->name, bestAt, run});
        pos = bestAt + run;
    }
    // A server cuts a sound with a ramp of a millisecond or two: what it leaves after the part that
    // still matches is not a sound of its own.
    std::erase_if(found, [&found](const Segment& s) {
        const std::size_t i = static_cast<std::size_t>(&s - found.data());
        return s.name == "?" && s.frames <= kBufferFrames && i > 0 && found[i - 1].name != "?" &&
               found[i - 1].at + found[i - 1].frames + kCutFrames >= s.at &&
               (i + 1 == found.size() || found[i + 1].name != "?");
    });
    return found;
}

std::string Describe(const std::vector<Segment>& segments)
{
    std::string text;
    char buffer[96];
    for (const Segment& s : segments) {
        std::snprintf(buffer, sizeof buffer, "%s%s %.3f s + %.3f s", text.empty() ? "" : ", ", s.name.c_str(),
                      Seconds(s.at), Seconds(s.frames));
        text += buffer;
    }
    return text.empty() ? "silence" : text;
}

std::vector<std::string> Names(const std::vector<Segment>& segments)
{
    std::vector<std::string> names;
    for (const Segment& s : segments)
        names.push_back(s.name);
    return names;
}

double Seconds(std::size_t frames)
{
    return static_cast<double>(frames) / kRateHz;
}

} // namespace audio
