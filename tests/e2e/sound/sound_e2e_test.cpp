// The real vusk's sounds under Xvfb with real presses, recorded by SDL's disk audio driver and
// found in the recording by correlation with the game's own wave files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio_match.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using Names = std::vector<std::string>;

// Controls stand 2 pixels inside the client area; the cells' sprites are 106 wide from layout y 150.
constexpr int kInsetPx = 2;
constexpr int kCellWidthPx = 106;
constexpr int kCellMiddleY = 212;

const audio::Pcm& Source(const std::string& file)
{
    return audio::LoadWavOnce(std::string(VUSK_SOUNDS_DIR) + "/" + file);
}

const audio::Pcm& River() { return Source("river.wav"); }
const audio::Pcm& Bee() { return Source("bee.wav"); }
const audio::Pcm& Mee() { return Source("mee.wav"); }

// The game ends a blocking bleat half a second past its length, however far the device got: half of
// that behind real time is a device that did not keep up (the file is seen to grow in 4 KiB steps,
// by a thread that may itself be late).
constexpr double kBehindUnjudged = 0.25;

// When the recording reached each size, as seen from here: SDL's disk driver sleeps a fixed time
// after each buffer, so on a busy machine it falls behind real time.
class Growth {
public:
    using Clock = std::chrono::steady_clock;

    explicit Growth(const std::string& path)
        : watcher_([this, path](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const std::size_t frames = audio::RawFrames(path);
                  const Clock::time_point now = Clock::now();
                  {
                      std::lock_guard<std::mutex> lock(mutex_);
                      if (sizes_.empty() || frames > sizes_.back().second)
                          sizes_.emplace_back(now, frames);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }

    // How much longer than their length the device took over frames [from, to); 0 when not seen.
    double SecondsBehind(std::size_t from, std::size_t to) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto reached = [this](std::size_t frames) {
            return std::find_if(sizes_.begin(), sizes_.end(), [frames](const auto& s) { return s.second >= frames; });
        };
        const auto start = reached(from), end = reached(to);
        if (start == sizes_.end() || end == sizes_.end())
            return 0;
        return std::chrono::duration<double>(end->first - start->first).count() - audio::Seconds(to - from);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<Clock::time_point, std::size_t>> sizes_;
    std::jthread watcher_; // last: it reads the members above
};

std::string FreshAudioPath()
{
    static int count = 0;
    const std::string name = "vusk-sound-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".raw";
    return (std::filesystem::temp_directory_path() / name).string();
}

// The game on its own X server, its sound going to a file in real time.
class GameSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<e2e::WindowId> found = x.FindWindow("Z O D I");
        ASSERT_TRUE(found) << game.Output();
        window = *found;
    }

    // VUSK_KEEP_SOUND=<folder> keeps each recording there, named after its test, for listening.
    void TearDown() override
    {
        if (const char* keep = std::getenv("VUSK_KEEP_SOUND"); keep != nullptr && std::filesystem::exists(audioPath))
            std::filesystem::copy_file(audioPath,
                                       std::filesystem::path(keep) /
                                           (::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                            std::string(".raw")),
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(audioPath);
    }

    // A real left click in the middle of the cell.
    void Press(int cell) { x.Click(window, kInsetPx + kCellWidthPx * cell + kCellWidthPx / 2, kCellMiddleY); }

    // Waits until the file holds `seconds` more of sound.
    void Listen(double seconds)
    {
        const std::size_t target = audio::RawFrames(audioPath) + static_cast<std::size_t>(seconds * audio::kRateHz);
        ASSERT_TRUE(e2e::WaitUntil([&] { return audio::RawFrames(audioPath) >= target; }))
            << "the sound output stalled at " << audio::Seconds(audio::RawFrames(audioPath)) << " s";
    }

    // Waits until the sound so far is `names`, the last of them heard for `seconds` at least: a
    // bleat starts when the game takes its press, which a busy machine may delay.
    void ListenUntil(const Names& names, double seconds)
    {
        const auto minFrames = static_cast<std::size_t>(seconds * audio::kRateHz);
        std::vector<audio::Segment> heard;
        EXPECT_TRUE(e2e::WaitUntil([&] {
            heard = Heard(audio::ReadRaw(audioPath));
            return audio::Names(heard) == names && heard.back().frames >= minFrames;
        })) << "heard " << audio::Describe(heard);
    }

    // Closes the window as a window manager would and returns everything the game played.
    audio::Pcm CloseAndRecord()
    {
        x.Close(window);
        EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
        return audio::ReadRawAfterExit(audioPath);
    }

    static std::vector<audio::Segment> Heard(const audio::Pcm& out)
    {
        return audio::Segments(out, 0, {{"river", &River(), true}, {"bee", &Bee(), false}, {"mee", &Mee(), false}});
    }

    // Why these bleats cannot be judged whole: one was cut while the device fell behind real time far
    // enough that the game had to end it. Empty when they can.
    std::string Unjudged(std::initializer_list<const audio::Segment*> bleats) const
    {
        for (const audio::Segment* bleat : bleats) {
            const double behind = growth.SecondsBehind(bleat->at, bleat->at + bleat->frames);
            if (bleat->frames < (bleat->name == "bee" ? Bee() : Mee()).Frames() && behind >= kBehindUnjudged)
                return "the device fell " + std::to_string(behind) + " s behind real time during the " + bleat->name +
                       ": the machine was too busy to judge it whole; ";
        }
        return {};
    }

    const std::string audioPath = FreshAudioPath();
    Growth growth{audioPath};
    e2e::Xvfb xvfb;
    e2e::Process game{{VUSK_EXE},
                      xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audioPath}})};
    e2e::XClient x{xvfb.Display()};
    e2e::WindowId window = 0;
};

TEST_F(GameSound, TheRiverRunsFromTheShowToTheCloseThroughPressesThatMoveNoSheep)
{
    Listen(0.5);
    Press(0);
    Press(3); // three cells away: no move
    Press(3); // the free cell with nothing selected
    Press(5);
    Press(1); // a second sheep drops the selection
    x.Click(window, kInsetPx + kCellWidthPx * 2 + kCellWidthPx / 2, kCellMiddleY, e2e::Button::Right);
    Listen(0.5);
    const std::size_t closing = audio::RawFrames(audioPath);
    const audio::Pcm out = CloseAndRecord();

    // From its beginning at the show, with nothing before it, unbroken until the close.
    const std::vector<audio::Segment> heard = Heard(out);
    ASSERT_EQ(audio::Names(heard), Names{"river"}) << audio::Describe(heard);
    const std::size_t riverEnd = heard[0].at + heard[0].frames;
    EXPECT_GE(riverEnd, closing) << audio::Describe(heard);
    // The close stopped it while the process was still there to play the silence.
    EXPECT_GT(out.Frames(), riverEnd) << audio::Describe(heard);
}

TEST_F(GameSound, EachMoveBleatsItsColourWholeThenTheRiverStartsAgainFromItsBeginning)
{
    Listen(0.5);
    Press(2);
    Press(3); // white
    ListenUntil({"river", "bee", "river"}, 0.3);
    Press(4);
    Press(2); // black
    ListenUntil({"river", "bee", "river", "mee", "river"}, 0.3);
    const audio::Pcm out = CloseAndRecord();

    const std::vector<audio::Segment> heard = Heard(out);
    ASSERT_EQ(audio::Names(heard), (Names{"river", "bee", "river", "mee", "river"})) << audio::Describe(heard);
    EXPECT_GT(out.Frames(), heard[4].at + heard[4].frames) << audio::Describe(heard);
    if (const std::string why = Unjudged({&heard[1], &heard[3]}); !why.empty())
        GTEST_SKIP() << why << audio::Describe(heard);
    EXPECT_EQ(heard[1].frames, Bee().Frames()) << audio::Describe(heard);
    EXPECT_EQ(heard[3].frames, Mee().Frames()) << audio::Describe(heard);
}

TEST_F(GameSound, PressesMadeDuringABleatAreHandledAfterIt)
{
    Listen(0.3);
    // The second move's presses reach the game while the first move's bleat holds it.
    Press(2);
    Press(3);
    Press(4);
    Press(2);
    // The bleats start when the game takes the presses, which a busy machine may delay by half a
    // second: the close waits for the river to be back after the second, not for a fixed length.
    EXPECT_TRUE(e2e::WaitUntil([&] {
        const std::vector<audio::Segment> heard = Heard(audio::ReadRaw(audioPath));
        return heard.size() >= 2 && heard[heard.size() - 2].name == "mee" && heard.back().name == "river" &&
               heard.back().frames >= static_cast<std::size_t>(0.3 * audio::kRateHz);
    })) << "no river after the second bleat";
    const audio::Pcm out = CloseAndRecord();

    // Between the bleats the river restarts, for as long as the game takes to handle the two presses:
    // on a busy machine a few buffers, which the matcher may not name (seen: 29 ms).
    std::vector<audio::Segment> heard = Heard(out);
    const std::string told = audio::Describe(heard);
    constexpr std::size_t kRestartFrames = audio::kRateHz / 10;
    if (heard.size() == 5 && (heard[2].name == "river" || (heard[2].name == "?" && heard[2].frames <= kRestartFrames)))
        heard.erase(heard.begin() + 2);
    ASSERT_EQ(audio::Names(heard), (Names{"river", "bee", "mee", "river"})) << told;
    if (const std::string why = Unjudged({&heard[1], &heard[2]}); !why.empty())
        GTEST_SKIP() << why << told;
    EXPECT_EQ(heard[1].frames, Bee().Frames()) << told;
    EXPECT_EQ(heard[2].frames, Mee().Frames()) << told;
}

// Ways to have no sound: a driver that does not exist, and no thread for the sound wing to open a
// device with (the opener's own, or the one it starts for an open), as under `ulimit -v`.
struct NoSound {
    const char* name;
    e2e::Environment env;
};

void PrintTo(const NoSound& c, std::ostream* out)
{
    *out << c.name;
}

class GameWithoutSound : public ::testing::TestWithParam<NoSound> {
protected:
    e2e::Xvfb xvfb;
    e2e::Process game{{VUSK_EXE}, xvfb.SdlEnvironment(GetParam().env)};
    e2e::XClient x{xvfb.Display()};
};

// Pure red or yellow pixels in the headline's band, where only the victory writes them.
int HeadlinePixels(const e2e::Image& shot)
{
    int count = 0;
    for (int y = kInsetPx; y < kInsetPx + 76; ++y)
        for (int x = kInsetPx; x < kInsetPx + 765 && x < shot.width; ++x) {
            const e2e::RGB p = shot.At(x, y);
            count += p == e2e::RGB{255, 0, 0} || p == e2e::RGB{255, 255, 0};
        }
    return count;
}

TEST_P(GameWithoutSound, PlaysAWholeSolutionAndEndsWithSuccess)
{
    const std::optional<e2e::WindowId> window = x.FindWindow("Z O D I");
    ASSERT_TRUE(window) << game.Output();
    ASSERT_EQ(HeadlinePixels(x.Screenshot(*window)), 0);

    const int moves[][2] = {{2, 3}, {4, 2}, {5, 4}, {3, 5}, {1, 3}, {0, 1}, {2, 0}, {4, 2},
                            {6, 4}, {5, 6}, {3, 5}, {1, 3}, {2, 1}, {4, 2}, {3, 4}};
    for (const auto& move : moves)
        for (int cell : move)
            x.Click(*window, kInsetPx + kCellWidthPx * cell + kCellWidthPx / 2, kCellMiddleY);
    EXPECT_TRUE(e2e::WaitUntil([&] { return HeadlinePixels(x.Screenshot(*window)) > 0; }))
        << "no victory after the solution";

    // Nothing but the game's own window came up.
    for (const e2e::WindowInfo& w : x.TopLevelWindows())
        EXPECT_TRUE(!w.viewable || w.id == *window) << "a window titled \"" << w.title << "\"";
    x.Click(*window, kInsetPx + 184 + 37, kInsetPx + 408 + 12); // Exit
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
    const std::string said = game.Output();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no sound: "), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    NoDevice, GameWithoutSound,
    ::testing::Values(NoSound{"NoSuchDriver", {{"SDL_AUDIODRIVER", "no-such-driver"}}},
                      NoSound{"NoThreadForAnOpen",
                              {{"SDL_AUDIODRIVER", "dummy"}, {"LD_PRELOAD", REFUSED_THREADS_SHIM},
                               {"VUSK_REFUSE_THREADS", "opener"}}},
                      NoSound{"NoThreadForTheOpener",
                              {{"SDL_AUDIODRIVER", "dummy"}, {"LD_PRELOAD", REFUSED_THREADS_SHIM},
                               {"VUSK_REFUSE_THREADS", "main-after-first"}}}),
    [](const ::testing::TestParamInfo<NoSound>& p) { return std::string(p.param.name); });

} // namespace
