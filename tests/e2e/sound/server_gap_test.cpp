// The silence around a bleat on PulseAudio, the game against the least SDL2_mixer program doing the
// same work on SDL's own driver (bench/reference_sound), each on a fresh server, recorded from the
// sink's monitor: the river must run up to the bleat and come back after it at least as closely as
// the reference's does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server_game.h"

namespace sound_e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kBleats = 8;
// Whole bleats between whole stretches of river needed on each side for a comparison.
constexpr int kMeasured = 3;
// What the sink's mixing steps may add to a gap on either side (the server mixes 5 ms at a time
// for the recorder).
constexpr double kStepMs = 1.0;

struct Gaps {
    std::vector<double> before; // ms of silence between the river and the bleat
    std::vector<double> after;  // and between the bleat's end and the river's new beginning
    std::string heard;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Show(const std::vector<double>& values)
{
    std::string text;
    for (const double v : values)
        text += " " + std::to_string(v).substr(0, 4);
    return text;
}

Gaps GapsIn(const e2e::Recorder& recorder)
{
    const std::vector<audio::Segment> heard = Heard(Recording(recorder));
    Gaps gaps;
    gaps.heard = audio::Describe(heard);
    for (std::size_t i = 1; i + 1 < heard.size(); ++i) {
        const audio::Segment& s = heard[i];
        if ((s.name != "bee" && s.name != "mee") || heard[i - 1].name != "river" || heard[i + 1].name != "river" ||
            s.frames != (s.name == "bee" ? Bee() : Mee()).Frames())
            continue;
        const audio::Segment& river = heard[i - 1];
        gaps.before.push_back(audio::Seconds(s.at - (river.at + river.frames)) * 1000);
        gaps.after.push_back(audio::Seconds(heard[i + 1].at - (s.at + s.frames)) * 1000);
    }
    return gaps;
}

Gaps GameGaps()
{
    e2e::SoundServer server(e2e::SoundServerKind::PulseAudio);
    e2e::Recorder recorder(server);
    ServerGame game(server, kPulseAudio);
    EXPECT_TRUE(RiverHeardFirst(recorder, e2e::kPatience)) << game.Game().Output();
    for (int move = 0; move < kBleats; ++move) {
        game.Click(Solution()[move].from);
        std::this_thread::sleep_for(300ms); // a player's pace between two presses
        game.PressAndRelease(Solution()[move].to);
        recorder.WaitFrames(recorder.Frames() + Bee().Frames() + FramesIn(800ms));
    }
    return GapsIn(recorder);
}

Gaps ReferenceGaps()
{
    e2e::SoundServer server(e2e::SoundServerKind::PulseAudio);
    e2e::Recorder recorder(server);
    e2e::Xvfb xvfb;
    e2e::Environment env = server.ClientEnvironment();
    env.emplace_back("SDL_AUDIODRIVER", "pulseaudio");
    e2e::Process reference({REFERENCE_SOUND_EXE, "2048", std::string(VUSK_SOUNDS_DIR) + "/river.wav",
                            std::string(VUSK_SOUNDS_DIR) + "/bee.wav", "60"},
                           xvfb.SdlEnvironment(env));
    e2e::XClient x(xvfb.Display());
    const std::optional<e2e::WindowId> window = x.FindWindow("reference sound");
    EXPECT_TRUE(window) << reference.Output();
    EXPECT_TRUE(RiverHeardFirst(recorder, e2e::kPatience)) << reference.Output();
    for (int press = 0; window && press < kBleats; ++press) {
        x.Click(*window, 100, 100);
        recorder.WaitFrames(recorder.Frames() + Bee().Frames() + FramesIn(800ms + 300ms));
    }
    return GapsIn(recorder);
}

TEST(BleatGaps, OnPulseAudioTheRiverStopsForTheBleatAndComesBackAfterItAsCloselyAsForTheReference)
{
    const Gaps game = GameGaps();
    const Gaps reference = ReferenceGaps();
    ASSERT_GE(game.before.size(), static_cast<std::size_t>(kMeasured)) << "the game: " << game.heard;
    if (reference.before.size() < static_cast<std::size_t>(kMeasured))
        GTEST_SKIP() << "the reference broke too often to compare with (a busy machine): " << reference.heard;
    const std::string told = "\nsilence before, ms: game" + Show(game.before) + "; reference" + Show(reference.before) +
                             "\nsilence after, ms: game" + Show(game.after) + "; reference" + Show(reference.after);
    EXPECT_LE(Median(game.before), Median(reference.before) + kStepMs) << told;
    EXPECT_LE(Median(game.after), Median(reference.after) + kStepMs) << told;
    std::printf("%s\n", told.c_str());
}

} // namespace
} // namespace sound_e2e
