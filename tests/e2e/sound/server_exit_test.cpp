// The real vusk ending by its Exit button through a desktop sound server: the river fades out before
// the process ends, so that what the player hears last is silence, not the click of a sound cut off
// where it stood (which a process ending mid-river leaves, as the server drops its stream).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "server_game.h"

namespace sound_e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBlockFrames = 44; // 1 ms
constexpr std::size_t kBlocks = 20;
// The matcher follows a fading river nearly to its end; the last faint frames may lie beyond.
constexpr std::size_t kFadeTailFrames = 5 * kBlockFrames;

// How loud each millisecond before `end` is against the river where it stood: 1 as played, 0 silent.
std::vector<double> GainsBefore(const audio::Pcm& recording, const audio::Segment& river)
{
    const std::size_t end = river.at + river.frames;
    const std::size_t length = River().Frames();
    std::vector<double> gains;
    for (std::size_t b = kBlocks; b > 0; --b) {
        double both = 0, clip = 0;
        for (std::size_t f = end - b * kBlockFrames; f < end - (b - 1) * kBlockFrames; ++f) {
            const std::size_t r = (f - river.at) % length;
            for (int c = 0; c < audio::kChannels; ++c) {
                const double played = River().samples[r * audio::kChannels + c];
                both += recording.samples[f * audio::kChannels + c] * played;
                clip += played * played;
            }
        }
        gains.push_back(clip > 0 ? both / clip : 0);
    }
    return gains;
}

std::string Show(const std::vector<double>& gains)
{
    std::string text;
    for (const double g : gains)
        text += " " + std::to_string(g).substr(0, 4);
    return text;
}

class Exit : public ::testing::TestWithParam<Backend> {};

TEST_P(Exit, TheRiverFadesOutBeforeTheProcessEnds)
{
    e2e::SoundServer server(GetParam().server);
    e2e::Recorder recorder(server);
    ServerGame game(server, GetParam());
    ASSERT_TRUE(RiverHeardFirst(recorder, e2e::kPatience)) << game.Game().Output();
    // Into the river a while, so that it is loud where it ends.
    ASSERT_TRUE(recorder.WaitFrames(recorder.Frames() + FramesIn(1s)));
    game.X().Click(game.Window(), kExitX, kExitY);
    EXPECT_EQ(game.Game().WaitExit(e2e::kPatience), 0) << game.Game().Output();
    ASSERT_TRUE(recorder.WaitFrames(recorder.Frames() + FramesIn(300ms)));
    Keep(recorder, std::string("exit-") + GetParam().name);

    // The last thing heard is the river (a break earlier on is the play tests' to judge), and after
    // its last faint frames, nothing.
    const audio::Pcm recording = Recording(recorder);
    const std::vector<audio::Segment> heard = Heard(recording);
    ASSERT_FALSE(heard.empty());
    const audio::Segment& river = heard.back();
    ASSERT_EQ(river.name, "river") << audio::Describe(heard);
    ASSERT_GE(river.frames, kBlocks * kBlockFrames) << audio::Describe(heard);
    EXPECT_TRUE(audio::Silent(recording, river.at + river.frames + kFadeTailFrames, recording.Frames()))
        << audio::Describe(heard);
    // As played until the purge, then down to nothing within a few milliseconds.
    const std::vector<double> gains = GainsBefore(recording, river);
    EXPECT_GT(gains.front(), 0.8) << "gains by millisecond:" << Show(gains);
    EXPECT_LT(gains.back(), 0.35) << "cut off where it stood; gains by millisecond:" << Show(gains);
}

INSTANTIATE_TEST_SUITE_P(Servers, Exit, ::testing::Values(kPulseAudio, kPipeWire, kPipeWirePulse),
                         [](const ::testing::TestParamInfo<Backend>& backend) { return std::string(backend.param.name); });

} // namespace
} // namespace sound_e2e
