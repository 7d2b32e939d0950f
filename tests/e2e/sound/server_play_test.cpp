// A minute of play through a real desktop sound server, as the player hears it: the sink's monitor
// recorded while the game is driven by real clicks, compared with the game's wave files. Each
// backend: the river from the show to the close, every bleat whole and of its sheep's colour, the
// river again from its beginning after each, no silence or jump inside any sound, a victory, and
// every bleat heard within 50 ms of the press that completed its move.
//
// The press is timed on this process's steady clock just before the X server is told of it. The
// bleat's first frame is found in the recording and put on the same clock from the arrival times of
// the recorder's pieces (Recorder::LeftServerAt). The whole path counts: X, the game's two repaints
// of the move, the sound call, the server.
//
// On PipeWire the server's own profiler (GraphWatch, what pw-top reads) shows every cycle that the
// game's own node had not finished when the sink took its turn: none may go by unexcused. It also
// shows the cycles the recorder missed, which leave a hole in the recording that the game did not make.
//
// A shared or virtual machine sometimes stops even real-time threads for tens of milliseconds,
// longer than a sound server's cycle; then no program's sound goes on. A StallWatch runs beside the
// game: a dropout that coincides with such a stall, or a bleat whose lateness beyond the bound is
// no more than an ordinary thread's delay at the time (the game's window thread is one), cannot be
// judged, and the test says so and skips; a fault without such an excuse fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "harness/graph_watch.h"
#include "harness/stall_watch.h"
#include "server_game.h"

namespace sound_e2e {
namespace {

using Clock = e2e::Recorder::Clock;
using namespace std::chrono_literals;

constexpr auto kPlay = 60s;
// The player's bound: a sound that lags what the eye sees by less than this reads as one event.
constexpr auto kPressToBleat = 50ms;
// Heard after each bleat before the next move: the river's new beginning.
constexpr double kRiverBetweenMovesS = 0.8;
constexpr auto kBetweenPresses = 0.3s;
// A sleeper sees a stall only on its own processor, so a server's threads, woken one after another
// across processes within a cycle, may have been held up longer than any sleeper saw. A machine that
// holds even real-time threads up this long has broken that chain before (a fresh clone's run failed
// on a break beside an 8.2 ms stall, in a minute with 33 stalls of 5 ms or more; a calm minute has
// none), so faults within the window around it are the machine's.
constexpr auto kExcusingStall = 5ms;
constexpr auto kStallBefore = 300ms;
constexpr auto kStallAfter = 50ms;
// Playing time missing from the recording at a break: the server or the recorder skipped it, and
// what the game queued went on after it. No program's queue can make the recording shorter.
constexpr auto kRecordingLost = 5ms;
// The game's node on PipeWire's graph, by its node.name (natively and through the pulse server).
constexpr const char* kNode = "Vusk";
constexpr const char* kRecorderNode = "pw-record";
// Silence this long inside a sound is a dropout; the river holds single silent frames of its own.
constexpr std::size_t kDropoutFrames = 8;
// A bleat the server mixes at once may be put a little before its press: the recorder stamps what
// the sink mixed, and its clock is read to within a few milliseconds. Bleats are a second apart.
constexpr auto kRecorderSlack = 20ms;

std::size_t FramesIn(std::chrono::duration<double> span)
{
    return static_cast<std::size_t>(span.count() * audio::kRateHz);
}

std::string Ms(std::chrono::duration<double, std::milli> span)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", span.count());
    return text;
}

// Where the recording departs from whole sounds: the start of anything unknown, the end of a bleat
// cut short.
std::vector<std::size_t> Breaks(const std::vector<audio::Segment>& heard)
{
    std::vector<std::size_t> breaks;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const audio::Segment& s = heard[i];
        if (s.name != "?") {
            if (s.name != "river" && s.frames != (s.name == "bee" ? Bee() : Mee()).Frames())
                breaks.push_back(s.at + s.frames);
            continue;
        }
        // The rest of a sound that went on from its middle, split where it crosses zero.
        if (i > 0 && heard[i - 1].name == "?" && s.at - (heard[i - 1].at + heard[i - 1].frames) < kDropoutFrames)
            continue;
        breaks.push_back(s.at);
    }
    return breaks;
}

class Play : public ::testing::TestWithParam<Backend> {};

TEST_P(Play, AMinuteOfPlayIsHeardWholeAndEveryBleatWithinFiftyMilliseconds)
{
    e2e::StallWatch watch;
    e2e::SoundServer server(GetParam().server);
    std::unique_ptr<e2e::GraphWatch> graph;
    if (server.Kind() == e2e::SoundServerKind::PipeWire)
        graph = std::make_unique<e2e::GraphWatch>(server);
    e2e::Recorder recorder(server);
    ServerGame game(server, GetParam());
    ASSERT_TRUE(e2e::WaitUntil([&] {
        const audio::Pcm sofar = Recording(recorder);
        return audio::NextSound(sofar, 0) < sofar.Frames();
    })) << "the river never began; the game said:\n" << game.Game().Output() << "\nthe server:\n" << server.Log();
    const std::size_t began = recorder.Frames();

    std::vector<Clock::time_point> presses;
    for (const Move& move : Solution()) {
        game.Click(move.from);
        // A player's pace: the first selection also narrows the window, which the game does first.
        ASSERT_TRUE(recorder.WaitFrames(recorder.Frames() + FramesIn(kBetweenPresses)));
        presses.push_back(game.PressAndRelease(move.to));
        ASSERT_TRUE(recorder.WaitFrames(recorder.Frames() + std::max(Bee().Frames(), Mee().Frames()) +
                                        FramesIn(std::chrono::duration<double>(kRiverBetweenMovesS))))
            << "the recording stopped: " << recorder.Log();
    }
    EXPECT_TRUE(e2e::WaitUntil([&] { return game.HeadlinePixels() > 0; })) << "no victory after the solution";
    ASSERT_TRUE(recorder.WaitFrames(began + FramesIn(kPlay), kPlay + e2e::kPatience));
    const Clock::time_point closing = Clock::now();
    game.X().Close(game.Window());
    EXPECT_EQ(game.Game().WaitExit(e2e::kPatience), 0) << game.Game().Output();
    ASSERT_TRUE(recorder.WaitFrames(recorder.Frames() + FramesIn(0.2s)));
    Keep(recorder, std::string("play-") + GetParam().name);

    const audio::Pcm recording = Recording(recorder);
    const std::vector<audio::Segment> heard = Heard(recording);
    std::vector<std::string> expected{"river"};
    for (const std::string& bleat : BleatsOfSolution())
        expected.insert(expected.end(), {bleat, "river"});

    // Dropouts: each judged against the machine's stalls around the moment it left the server, the
    // recording's own timeline, and on PipeWire the recorder's own cycles: one it had not finished is
    // a piece missing from the recording, whatever the game played.
    std::string excused, faults;
    for (const std::size_t at : Breaks(heard)) {
        const Clock::time_point left = recorder.LeftServerAt(at).value_or(Clock::time_point{});
        const auto stall = watch.LongestBetween(e2e::StallWatch::Kind::RealTime, left - kStallBefore, left + kStallAfter);
        const bool recorderMissed = graph && std::ranges::any_of(graph->Unfinished(kRecorderNode), [&](const auto& miss) {
                                        return miss.at >= left - kStallBefore && miss.at <= left + kStallAfter;
                                    });
        const auto lost = recorder.TimeLostAt(at);
        (stall >= kExcusingStall || recorderMissed || lost >= kRecordingLost ? excused : faults) +=
            " " + Ms(std::chrono::duration<double>(audio::Seconds(at))) + " ms (stall " + Ms(stall) + " ms, the recording lost " +
            Ms(lost) + " ms" + (recorderMissed ? ", the recorder missed a cycle)" : ")");
    }
    EXPECT_TRUE(faults.empty()) << "dropouts at" << faults << "\n" << audio::Describe(heard) << "\nthe game said:\n"
                                << game.Game().Output() << (graph ? "\nthe graph's nodes, cycles/unfinished: " + graph->Describe() : "");
    // PipeWire's own account, as pw-top shows it (ERR): a cycle the game's node had not finished when
    // the sink took its turn is a cycle played without it, whether the recording shows it or not.
    // Through the pulse server the node of that name is the server's, fed from a queue the game keeps
    // half a second ahead: its cycles are the server's to finish, and the recording judges the game.
    if (graph && std::string(GetParam().driverName) == "pipewire") {
        const Clock::time_point from = recorder.LeftServerAt(began).value_or(Clock::time_point{});
        std::string late;
        for (const e2e::GraphWatch::Miss& miss : graph->Unfinished(kNode)) {
            if (miss.at < from || miss.at > closing)
                continue;
            const auto stall = watch.LongestBetween(e2e::StallWatch::Kind::RealTime, miss.at - kStallBefore, miss.at + kStallAfter);
            const auto inRecording = std::chrono::duration<double>(audio::Seconds(began)) + (miss.at - from);
            (stall >= kExcusingStall ? excused : late) += " " + Ms(inRecording) + " ms (stall " + Ms(stall) + " ms)";
        }
        EXPECT_TRUE(late.empty()) << "cycles the game's node had not finished, at (in the recording):" << late
                                  << "\n" << graph->Describe();
    }
    if (faults.empty() && excused.empty()) {
        ASSERT_EQ(audio::Names(heard), expected) << audio::Describe(heard);
    }

    // Latency: each press against the first bleat heard after it.
    std::vector<Clock::time_point> bleats;
    for (const audio::Segment& s : heard)
        if (s.name == "bee" || s.name == "mee")
            bleats.push_back(recorder.LeftServerAt(s.at).value_or(Clock::time_point{}));
    std::string latencies, late;
    for (std::size_t move = 0; move < presses.size(); ++move) {
        const auto bleat = std::find_if(bleats.begin(), bleats.end(),
                                        [&](Clock::time_point b) { return b > presses[move] - kRecorderSlack; });
        const Clock::time_point next =
            move + 1 < presses.size() ? presses[move + 1] - kRecorderSlack : Clock::time_point::max();
        if (bleat == bleats.end() || *bleat >= next) {
            // Its bleat did not begin whole: a dropout above, excused by a stall or already a fault.
            latencies += " -";
            (faults.empty() && !excused.empty() ? excused : late) += " move " + std::to_string(move + 1) + ": not heard";
            continue;
        }
        const std::chrono::duration<double, std::milli> latency = *bleat - presses[move];
        latencies += " " + Ms(latency);
        if (latency > kPressToBleat) {
            const auto delay = watch.LongestBetween(e2e::StallWatch::Kind::Ordinary, presses[move], *bleat);
            (delay >= latency - kPressToBleat ? excused : late) +=
                " move " + std::to_string(move + 1) + ": " + Ms(latency) + " ms (threads delayed " + Ms(delay) + " ms)";
        }
    }
    EXPECT_TRUE(late.empty()) << "bleats later than " << kPressToBleat.count() << " ms after their press:" << late;
    // For the record (ctest -V shows it).
    std::size_t stalls = 0;
    for (const e2e::StallWatch::Stall& s : watch.Stalls())
        stalls += s.kind == e2e::StallWatch::Kind::RealTime;
    std::printf("%s: press to bleat, ms:%s; real-time threads stalled %zu times from 5 ms\n", GetParam().name,
                latencies.c_str(), stalls);
    if (graph)
        std::printf("the graph's nodes, cycles/unfinished: %s\n", graph->Describe().c_str());
    // The close silenced it while the process was still there to play the silence.
    EXPECT_GT(recording.Frames(), heard.back().at + heard.back().frames) << audio::Describe(heard);
    if (!excused.empty())
        GTEST_SKIP() << "the machine or the recorder fell behind; these cannot be judged:" << excused;
}

INSTANTIATE_TEST_SUITE_P(Servers, Play, ::testing::Values(kPulseAudio, kPipeWirePulse, kPipeWireNative),
                         [](const ::testing::TestParamInfo<Backend>& backend) { return std::string(backend.param.name); });

} // namespace
} // namespace sound_e2e
