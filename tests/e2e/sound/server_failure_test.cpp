// The real vusk when the sound system fails it: the server restarts under it, the server has no sink,
// there is no server and no card. Sound comes back by itself, or the game plays on in silence and
// says so in one line; it never crashes or hangs, and ends with success, by Exit or by SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "server_game.h"

namespace sound_e2e {
namespace {

using namespace std::chrono_literals;

// A server that was away is asked again at most every two seconds, once it is seen to be gone.
constexpr auto kSoundReturns = 10s;
// What SIGTERM may take to end the game.
constexpr auto kSigtermEnds = 1s;

int Lines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// "no sound: pulseaudio: <why>; pipewire: <why>; alsa: <why>": each driver tried, each with a reason.
void ExpectEveryDriverSaysWhy(const std::string& line)
{
    const std::string prefix = "no sound: ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    std::istringstream reasons(line.substr(prefix.size()));
    for (std::string reason; std::getline(reasons, reason, ';');) {
        const std::size_t colon = reason.find(": ");
        EXPECT_NE(colon, std::string::npos) << "no driver named in \"" << reason << "\" of " << line;
        if (colon != std::string::npos) {
            EXPECT_NE(reason.find_first_not_of(' ', colon + 2), std::string::npos) << "no reason in \"" << reason << "\"";
        }
    }
}

class ServerRestart : public ::testing::TestWithParam<Backend> {};

TEST_P(ServerRestart, SoundComesBackWithTheRiverFromItsBeginningAndTheNextBleat)
{
    e2e::SoundServer server(GetParam().server);
    auto before = std::make_unique<e2e::Recorder>(server);
    ServerGame game(server, GetParam());
    ASSERT_TRUE(RiverHeardFirst(*before, e2e::kPatience)) << game.Game().Output();
    before.reset();
    // The game is held while the server restarts, so that the new server's recorder is listening
    // before the game can find the server again: on a busy machine the game could otherwise be
    // back first, and its river's beginning would go unrecorded.
    game.Game().Signal(SIGSTOP);
    server.Kill();
    server.Start();
    e2e::Recorder after(server);
    game.Game().Signal(SIGCONT);
    ASSERT_TRUE(RiverHeardFirst(after, kSoundReturns))
        << "no river after the restart: " << audio::Describe(Heard(Recording(after))) << "\n" << game.Game().Output();

    game.MoveWhite();
    ASSERT_TRUE(after.WaitFrames(after.Frames() + Bee().Frames() + FramesIn(0.5s)));
    game.X().Close(game.Window());
    EXPECT_EQ(game.Game().WaitExit(e2e::kPatience), 0) << game.Game().Output();
    Keep(after, std::string("restart-") + GetParam().name);

    // The river from its beginning, the bleat from its beginning, the river again from its beginning.
    // A freshly started server is still setting up its graph, and a cycle may be lost while it does
    // (seen once in three runs on PipeWire): a break inside the bleat ("?" after it) is judged by
    // the play tests, not here.
    const std::vector<audio::Segment> heard = Heard(Recording(after));
    ASSERT_GE(heard.size(), 3u) << audio::Describe(heard);
    EXPECT_EQ(heard.front().name, "river") << audio::Describe(heard);
    EXPECT_EQ(heard[1].name, "bee") << audio::Describe(heard);
    EXPECT_EQ(heard.back().name, "river") << audio::Describe(heard);
    EXPECT_TRUE(std::all_of(heard.begin() + 2, heard.end() - 1, [](const audio::Segment& s) { return s.name == "?"; }))
        << audio::Describe(heard);
    EXPECT_GE(heard.back().at - heard[1].at, Bee().Frames()) << "the bleat was cut short: " << audio::Describe(heard);
    // The player was told, once when the sound went and once when it came back.
    const std::vector<std::string> said = LinesOf(game.Game().Output());
    ASSERT_EQ(said.size(), 2u) << game.Game().Output();
    EXPECT_NE(said[0].find("went away"), std::string::npos) << said[0];
    EXPECT_EQ(said[1], std::string("sound: playing through the ") + GetParam().driverName + " device now");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerRestart, ::testing::Values(kPulseAudio, kPipeWire),
                         [](const ::testing::TestParamInfo<Backend>& backend) { return std::string(backend.param.name); });

// A server that answers but has nowhere to play: PulseAudio without a sink (SDL 2.26's own driver
// crashed there), and PipeWire without one named by SDL_AUDIODRIVER (SDL's driver waited for ever).
class NoSink : public ::testing::TestWithParam<Backend> {
protected:
    // The game after it has said, in its one line, that it plays in silence.
    void Start()
    {
        game = std::make_unique<ServerGame>(server, GetParam());
        ASSERT_TRUE(e2e::WaitUntil([&] { return Lines(game->Game().Output()) >= 1; })) << "nothing said";
    }

    void ExpectOneLine()
    {
        const std::string said = game->Game().Output();
        EXPECT_EQ(Lines(said), 1) << said;
        ExpectEveryDriverSaysWhy(said.substr(0, said.find('\n')));
    }

    e2e::SoundServer server{GetParam().server, false};
    std::unique_ptr<ServerGame> game;
};

TEST_P(NoSink, AMoveWorksInSilenceAndExitEndsWithSuccess)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The line may come before the first paint.
    ASSERT_TRUE(e2e::WaitUntil([&] { return game->Board() == "WWW.BBB"; })) << game->Board();
    game->MoveWhite();
    EXPECT_TRUE(e2e::WaitUntil([&] { return game->Board() == "WW.WBBB"; })) << game->Board();
    game->X().Click(game->Window(), kExitX, kExitY);
    EXPECT_EQ(game->Game().WaitExit(e2e::kPatience), 0) << game->Game().Output();
    ExpectOneLine();
}

TEST_P(NoSink, SigtermEndsItWithinASecond)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto sent = std::chrono::steady_clock::now();
    game->Game().Signal(SIGTERM);
    const std::optional<int> code = game->Game().WaitExit(e2e::kPatience);
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(code, 0) << game->Game().Output();
    EXPECT_LE(took, kSigtermEnds) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    ExpectOneLine();
}

INSTANTIATE_TEST_SUITE_P(Servers, NoSink, ::testing::Values(kPulseAudio, kPipeWireNative),
                         [](const ::testing::TestParamInfo<Backend>& backend) { return std::string(backend.param.name); });

// No server answers and there is no card: the drivers are tried in turn, libasound's complaints
// are taken by the game, and one line says why there is no sound.
TEST(NoServerNoCard, OneLineOnStandardErrorAndTheGamePlaysOn)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error))
        if (entry.path().filename().string().rfind("pcm", 0) == 0)
            GTEST_SKIP() << "this machine has a sound card (" << entry.path() << ")";
    char folder[] = "/tmp/vusk-no-server-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    ServerGame game(e2e::Environment{{"XDG_RUNTIME_DIR", dir},
                                     {"PULSE_RUNTIME_PATH", dir + "/pulse"},
                                     {"PULSE_SERVER", "unix:" + dir + "/pulse/native"},
                                     {"PIPEWIRE_RUNTIME_DIR", dir},
                                     {"SDL_AUDIODRIVER", ""}});
    game.MoveWhite();
    EXPECT_TRUE(e2e::WaitUntil([&] { return game.Board() == "WW.WBBB"; })) << game.Board();
    game.X().Click(game.Window(), kExitX, kExitY);
    EXPECT_EQ(game.Game().WaitExit(e2e::kPatience), 0) << game.Game().Output();
    const std::string said = game.Game().Output();
    EXPECT_EQ(Lines(said), 1) << said;
    ExpectEveryDriverSaysWhy(said.substr(0, said.find('\n')));
    std::filesystem::remove_all(dir, error);
}

} // namespace
} // namespace sound_e2e
