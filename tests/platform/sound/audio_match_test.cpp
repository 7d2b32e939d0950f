// The matcher itself, on output put together from the clips it is to find.
#include "MMSystem.h"
#include "audio_match.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The layer's chime cutting the river at the end of a buffer, as the disk driver records a bleat. The
// chime's tone repeats every hundred frames, and the river's seventeenth buffer ends in frames that look
// like the chime's first few dozen: a matcher that takes those for the chime hears it in two pieces.
TEST(Segments, AToneThatCutsTheLoopIsHeardOnceFromWhereItStarts)
{
    const audio::Pcm river = audio::LoadWav(VUSK_SOUNDS_DIR "/river.wav");
    const audio::Pcm chime = audio::ToDeviceFormat(vcl::DefaultSound().data(), vcl::DefaultSound().size());
    const std::size_t cut = 17 * audio::kBufferFrames;
    audio::Pcm out;
    out.samples.assign(river.samples.begin(), river.samples.begin() + cut * audio::kChannels);
    out.samples.insert(out.samples.end(), chime.samples.begin(), chime.samples.end());
    out.samples.resize(out.samples.size() + audio::kBufferFrames * audio::kChannels);

    const std::vector<audio::Segment> heard =
        audio::Segments(out, 0, {{"river", &river, true}, {"default", &chime, false}});
    ASSERT_EQ(audio::Names(heard), (Names{"river", "default"})) << audio::Describe(heard);
    EXPECT_EQ(heard[1].at, cut) << audio::Describe(heard);
    EXPECT_EQ(heard[1].frames, chime.Frames()) << audio::Describe(heard);
}

// As a game closed on a desktop left it: sound, the close's silence, then the exit's flush wrote the
// last stdio buffer's second block from what that buffer held the time before.
TEST(ReadRawAfterExit, CutsTheFileBeforeABlockLeftOverInTheStdioBuffer)
{
    constexpr std::size_t kBlock = audio::kBufferFrames * audio::kBytesPerFrame;
    std::vector<char> bytes(12 * kBlock, 0);
    for (std::size_t i = 0; i < 6 * kBlock; ++i)
        bytes[i] = static_cast<char>(i * 7 / 3 + i / kBlock);
    std::copy_n(bytes.begin() + 5 * kBlock, kBlock, bytes.begin() + 9 * kBlock);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vusk-after-exit-" + std::to_string(getpid()) + ".raw")).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    EXPECT_EQ(audio::ReadRawAfterExit(path).Frames(), 9 * audio::kBufferFrames);
    EXPECT_EQ(audio::ReadRaw(path).Frames(), 12 * audio::kBufferFrames);
    std::filesystem::remove(path);
}

} // namespace
