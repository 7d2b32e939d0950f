// The real vusk when its sound server hangs (SIGSTOP) and then goes on: frozen before the game
// starts, and frozen for fifteen seconds while it plays. The game keeps looking for a device with
// one open at a time, no thread or descriptor piling up, and the river is heard again within a few
// seconds of the server's return, with one line saying so.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server_game.h"

namespace sound_e2e {
namespace {

using namespace std::chrono_literals;

// Asked again every two seconds; an open on a server that has just come back may need a second try.
constexpr auto kSoundReturns = 10s;
// As long as the game was seen to stay silent for good before this was fixed.
constexpr auto kFrozenDuringPlay = 15s;
// Long enough for several opens to hang on the frozen server.
constexpr auto kFrozenBeforeStart = 10s;
constexpr auto kSample = 250ms;

std::size_t Entries(const std::string& folder)
{
    std::size_t count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// The most threads and descriptors the process had at once, sampled over `span`.
struct Peak {
    std::size_t threads = 0;
    std::size_t descriptors = 0;
};
Peak PeakOver(int pid, std::chrono::milliseconds span)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    Peak peak;
    for (auto end = std::chrono::steady_clock::now() + span; std::chrono::steady_clock::now() < end;) {
        peak.threads = std::max(peak.threads, Entries(proc + "/task"));
        peak.descriptors = std::max(peak.descriptors, Entries(proc + "/fd"));
        std::this_thread::sleep_for(kSample);
    }
    return peak;
}

// Waits until the recording from `from` on holds the river from its beginning for a while. A river
// that goes on where it stood is known by the matcher only once it reaches its beginning again,
// within one loop: so much longer is allowed.
bool RiverHeardFrom(const e2e::Recorder& recorder, std::size_t from, std::chrono::milliseconds timeout)
{
    const auto loop = std::chrono::milliseconds(River().Frames() * 1000 / audio::kRateHz);
    const auto until = std::chrono::steady_clock::now() + timeout + loop;
    do {
        const audio::Pcm recording = Recording(recorder);
        for (const audio::Segment& s : audio::Segments(recording, std::min(from, recording.Frames()),
                                                       {{"river", &River(), true}, {"bee", &Bee(), false}}))
            if (s.name == "river" && s.frames > FramesIn(500ms))
                return true;
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

std::string Describe(const e2e::Recorder& recorder, std::size_t from)
{
    const audio::Pcm recording = Recording(recorder);
    return audio::Describe(audio::Segments(recording, std::min(from, recording.Frames()), {{"river", &River(), true}}));
}

class FrozenServer : public ::testing::TestWithParam<Backend> {};

TEST_P(FrozenServer, BeforeTheStartTheGameKeepsLookingAndPlaysOnceTheServerGoesOn)
{
    e2e::SoundServer server(GetParam().server);
    e2e::Recorder recorder(server);
    server.Freeze();
    ServerGame game(server, GetParam());
    ASSERT_TRUE(e2e::WaitUntil([&] { return !game.Game().Output().empty(); })) << "the game said nothing";
    EXPECT_EQ(game.Game().Output().rfind("no sound: ", 0), 0u) << game.Game().Output();
    // Opens hang on the frozen server, one after another: none may leave a thread or a socket behind.
    const Peak early = PeakOver(game.Game().Pid(), kFrozenBeforeStart / 2);
    const Peak late = PeakOver(game.Game().Pid(), kFrozenBeforeStart / 2);
    EXPECT_LE(late.threads, early.threads) << "threads pile up";
    EXPECT_LE(late.descriptors, early.descriptors) << "descriptors pile up";

    const std::size_t thawedAt = recorder.Frames();
    server.Thaw();
    EXPECT_TRUE(RiverHeardFrom(recorder, thawedAt, kSoundReturns))
        << "no river after the server went on: " << Describe(recorder, thawedAt) << "\n" << game.Game().Output();
    const std::vector<std::string> said = LinesOf(game.Game().Output());
    ASSERT_EQ(said.size(), 2u) << game.Game().Output();
    EXPECT_EQ(said[1], std::string("sound: playing through the ") + GetParam().driverName + " device now");
    game.X().Click(game.Window(), kExitX, kExitY);
    EXPECT_EQ(game.Game().WaitExit(e2e::kPatience), 0) << game.Game().Output();
}

TEST_P(FrozenServer, ForFifteenSecondsDuringPlayTheRiverComesBackOnceTheServerGoesOn)
{
    e2e::SoundServer server(GetParam().server);
    e2e::Recorder recorder(server);
    ServerGame game(server, GetParam());
    ASSERT_TRUE(RiverHeardFirst(recorder, e2e::kPatience)) << game.Game().Output();
    server.Freeze();
    std::this_thread::sleep_for(kFrozenDuringPlay);
    const std::size_t thawedAt = recorder.Frames();
    server.Thaw();
    EXPECT_TRUE(RiverHeardFrom(recorder, thawedAt, kSoundReturns))
        << "no river after the server went on: " << Describe(recorder, thawedAt) << "\n" << game.Game().Output();
    // A voice that noticed the loss said so, and says when it plays again.
    const std::vector<std::string> said = LinesOf(game.Game().Output());
    if (!said.empty()) {
        EXPECT_EQ(said.back(), std::string("sound: playing through the ") + GetParam().driverName + " device now")
            << game.Game().Output();
    }
    game.X().Click(game.Window(), kExitX, kExitY);
    EXPECT_EQ(game.Game().WaitExit(e2e::kPatience), 0) << game.Game().Output();
}

INSTANTIATE_TEST_SUITE_P(Servers, FrozenServer, ::testing::Values(kPulseAudio, kPipeWire),
                         [](const ::testing::TestParamInfo<Backend>& backend) { return std::string(backend.param.name); });

} // namespace
} // namespace sound_e2e
