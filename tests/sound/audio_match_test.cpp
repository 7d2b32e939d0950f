// The matcher itself, on output put together from the clips it is to find.
#include "MMSystem.h"
#include "audio_match.h"

#include <gtest/gtest.h>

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

} // namespace
