// The real vusk when things go wrong around it: the X server killed under it, started with its
// standard descriptors closed or its standard error a pipe no one reads, a cell picture that cannot
// be made, and exceptions that are not the platform's, escaping a handler and escaping the start.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board_pictures.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using namespace game_e2e;
using namespace std::chrono_literals;

constexpr e2e::Size kNarrowClient{764, 465};
// A bound the issue states for a lost display: the process is gone within 2 s.
constexpr std::chrono::seconds kLostDisplayExit{2};

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Runs `exe` with the given redirections of its standard descriptors (a POSIX shell's syntax).
std::vector<std::string> Redirected(const std::string& exe, const std::string& redirections)
{
    return {"/bin/sh", "-c", "exec \"$0\" " + redirections, exe};
}

// Only what the program writes to standard error reaches Output().
std::vector<std::string> StderrOnly(const std::string& exe)
{
    return Redirected(exe, ">/dev/null");
}

// The main window of a game started on `x`'s display, once its first board shows.
e2e::WindowId FirstBoard(e2e::XClient& x, e2e::Process& game)
{
    const std::optional<e2e::WindowId> window = x.FindWindow("Z O D I");
    if (!window) {
        ADD_FAILURE() << "no main window; the game said: " << game.Output();
        return 0;
    }
    EXPECT_TRUE(e2e::WaitUntil([&] { return ShownBoard(x.Screenshot(*window)) == "WWW.BBB"; }))
        << "the first board never showed";
    return *window;
}

// One move by two real clicks; true once the board it leaves is on screen.
bool Play(e2e::XClient& x, e2e::WindowId window, const Move& move)
{
    auto press = [&](int cell) { x.Click(window, kInsetPx + 106 * cell + 53, kInsetPx + 210); };
    press(move.from);
    // The first press narrows the window; a shrinking window cannot be read.
    if (!e2e::WaitUntil([&] { return x.ClientSize(window) == kNarrowClient; }))
        return false;
    press(move.to);
    return e2e::WaitUntil([&] { return ShownBoard(x.Screenshot(window)) == move.board; });
}

// A folder of this test's own, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vusk-failure-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder from " + pattern);
        path_ = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string operator/(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// ---- The display lost

enum class Phase { Idle, Bleat, Scatter };

struct LostCase {
    Phase phase;
    int round;
};

void PrintTo(const LostCase& c, std::ostream* out)
{
    *out << (c.phase == Phase::Idle ? "idle" : c.phase == Phase::Bleat ? "bleat" : "scatter") << " " << c.round;
}

class DisplayLost : public testing::TestWithParam<LostCase> {};

TEST_P(DisplayLost, EndsWithinTwoSecondsWithOneAndSaysSo)
{
    const Phase phase = GetParam().phase;
    const TempFolder folder;
    e2e::Environment sound{{"SDL_AUDIODRIVER", "dummy"}};
    if (phase == Phase::Bleat) // a device that plays in real time: the bleat holds the game
        sound = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", folder / "sound.raw"}};
    else if (phase == Phase::Scatter) // no device: bleats end at once, the board is solved quickly
        sound = {{"SDL_AUDIODRIVER", "vusk-no-such-driver"}};

    e2e::Xvfb xvfb;
    e2e::Process game(StderrOnly(VUSK_EXE), xvfb.SdlEnvironment(sound));
    {
        // Closed before the server dies: a client of a dead server ends its own process.
        e2e::XClient x(xvfb.Display());
        const e2e::WindowId window = FirstBoard(x, game);
        ASSERT_NE(window, 0u);
        if (phase == Phase::Bleat) {
            // The move's two cells are repainted, then the bleat plays for 0.68 s while the game waits.
            ASSERT_TRUE(Play(x, window, kSolution[0]));
        } else if (phase == Phase::Scatter) {
            for (const Move& move : kSolution)
                ASSERT_TRUE(Play(x, window, move)) << "move " << move.from << " to " << move.to;
            // The scatter runs once the sheep of cell 5 has left its home.
            ASSERT_TRUE(e2e::WaitUntil([&] { return ShownAt(x.Screenshot(window), 530, 150) == '?'; }))
                << "the scatter never started";
        }
        ASSERT_TRUE(game.Running()) << game.Output();
    }
    xvfb.Kill();

    const std::optional<int> code = game.WaitExit(kLostDisplayExit);
    ASSERT_TRUE(code) << "still running " << kLostDisplayExit.count() << " s after the display went away";
    EXPECT_EQ(*code, 1);
    const std::vector<std::string> lines = LinesOf(game.Output());
    const std::string said = "lost the connection to the display " + xvfb.Display() + "; the game ends";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), said) << game.Output();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), said), 1) << game.Output();
}

std::vector<LostCase> LostCases()
{
    std::vector<LostCase> cases;
    for (const auto& [phase, rounds] : {std::pair{Phase::Idle, 8}, {Phase::Bleat, 6}, {Phase::Scatter, 6}})
        for (int round = 1; round <= rounds; ++round)
            cases.push_back({phase, round});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Killed, DisplayLost, testing::ValuesIn(LostCases()),
                         [](const testing::TestParamInfo<LostCase>& p) {
                             std::ostringstream name;
                             PrintTo(p.param, &name);
                             std::string text = name.str();
                             text[text.find(' ')] = '_';
                             return text;
                         });

// ---- Standard descriptors closed

struct ClosedCase {
    const char* name;
    const char* redirections;
};

void PrintTo(const ClosedCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClosedDescriptors : public testing::TestWithParam<ClosedCase> {};

// A sound library that cannot open its device writes to standard error by itself: were the X
// connection on descriptor 1 or 2, those bytes would corrupt its protocol and hang the game.
TEST_P(ClosedDescriptors, TheWindowPaintsAMoveWorksAndTermEndsItWithZero)
{
    e2e::Xvfb xvfb;
    e2e::Process game(Redirected(VUSK_EXE, GetParam().redirections),
                      xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "vusk-no-such-device"}}));
    {
        e2e::XClient x(xvfb.Display());
        const e2e::WindowId window = FirstBoard(x, game);
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(Play(x, window, kSolution[0])) << "shown: " << ShownBoard(x.Screenshot(window));
    }
    game.Signal(SIGTERM);
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0);
}

INSTANTIATE_TEST_SUITE_P(Started, ClosedDescriptors,
                         testing::Values(ClosedCase{"OutputAndErrorClosed", ">&- 2>&-"},
                                         ClosedCase{"AllThreeClosed", "<&- >&- 2>&-"}),
                         [](const testing::TestParamInfo<ClosedCase>& p) { return std::string(p.param.name); });

// ---- Standard error a pipe whose reader has gone

// `vusk 2>&1 >/dev/null | true`: whatever the game says goes nowhere, and must not end it.
class ClosedPipe {
public:
    ClosedPipe()
    {
        int ends[2];
        if (pipe(ends) != 0)
            throw std::runtime_error("cannot make a pipe");
        close(ends[0]);
        writer_ = ends[1];
    }
    ~ClosedPipe() { close(writer_); }
    ClosedPipe(const ClosedPipe&) = delete;
    ClosedPipe& operator=(const ClosedPipe&) = delete;
    int Writer() const { return writer_; }

private:
    int writer_ = -1;
};

enum class Ending { ExitButton, DisplayLost };

struct ClosedPipeCase {
    const char* name;
    e2e::Environment sound;
    Ending ending;
    int exitCode;
};

void PrintTo(const ClosedPipeCase& c, std::ostream* out)
{
    *out << c.name;
}

class StderrClosedPipe : public testing::TestWithParam<ClosedPipeCase> {};

TEST_P(StderrClosedPipe, TheBoardShowsAndTheGameEndsWithItsOwnExitCode)
{
    const ClosedPipeCase& c = GetParam();
    const ClosedPipe pipe;
    const std::string writer = std::to_string(pipe.Writer());
    e2e::Xvfb xvfb;
    e2e::Process game(Redirected(VUSK_EXE, ">/dev/null 2>&" + writer + " " + writer + ">&-"), xvfb.SdlEnvironment(c.sound),
                      {pipe.Writer()});
    {
        e2e::XClient x(xvfb.Display());
        const e2e::WindowId window = FirstBoard(x, game);
        ASSERT_NE(window, 0u);
        if (c.ending == Ending::ExitButton) {
            // A move's bleat waits for the sound device's first opening to be over, which the
            // opener's line comes before: Exit is handled after the game has tried to write.
            ASSERT_TRUE(Play(x, window, kSolution[0])) << "shown: " << ShownBoard(x.Screenshot(window));
            x.Click(window, kInsetPx + 184 + 37, kInsetPx + 408 + 12);
        }
    }
    if (c.ending == Ending::DisplayLost)
        xvfb.Kill();
    EXPECT_EQ(game.WaitExit(e2e::kPatience), c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Started, StderrClosedPipe,
    testing::Values(
        // The opener's one line about the missing device is the first thing written.
        ClosedPipeCase{"NoSoundAMoveThenExit", {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "vusk-no-such-device"}},
                       Ending::ExitButton, 0},
        // The line about the lost connection is the only one.
        ClosedPipeCase{"DisplayLost", {{"SDL_AUDIODRIVER", "dummy"}}, Ending::DisplayLost, 1}),
    [](const testing::TestParamInfo<ClosedPipeCase>& p) { return std::string(p.param.name); });

// ---- Failures that end the game

// The one box up on the display: a failure during the start comes before the title is set, so it
// is found as the one viewable window that is not the main one.
std::optional<e2e::WindowId> BoxUp(e2e::XClient& x)
{
    std::optional<e2e::WindowId> box;
    e2e::WaitUntil([&] {
        for (const e2e::WindowInfo& w : x.TopLevelWindows())
            if (w.viewable && w.title != "Z O D I")
                box = w.id;
        return box.has_value();
    });
    return box;
}

// A failure the game cannot go on from: the box, then exit code 1 and one line on standard error.
struct FailureCase {
    const char* name;
    const char* exe;
    e2e::Environment extra;
    bool press;       // the failure comes from a move
    const char* said; // the one line on standard error
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class FatalFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(FatalFailure, TheBoxOneLineAndExitCodeOne)
{
    const FailureCase& c = GetParam();
    e2e::Environment env{{"SDL_AUDIODRIVER", "dummy"}};
    env.insert(env.end(), c.extra.begin(), c.extra.end());
    e2e::Xvfb xvfb;
    e2e::Process game(StderrOnly(c.exe), xvfb.SdlEnvironment(env));
    e2e::XClient x(xvfb.Display());
    if (c.press) {
        const e2e::WindowId window = FirstBoard(x, game);
        ASSERT_NE(window, 0u);
        x.Click(window, kInsetPx + 106 * 2 + 53, kInsetPx + 210);
        ASSERT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(window) == kNarrowClient; }));
        x.Click(window, kInsetPx + 106 * 3 + 53, kInsetPx + 210);
    }
    const std::optional<e2e::WindowId> box = BoxUp(x);
    ASSERT_TRUE(box) << game.Output();
    EXPECT_TRUE(game.Running()) << "ended before the box was closed: " << game.Output();
    x.Focus(*box);
    x.Key("Return");
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 1);
    EXPECT_EQ(LinesOf(game.Output()), std::vector<std::string>{c.said});
}

INSTANTIATE_TEST_SUITE_P(
    Ending, FatalFailure,
    testing::Values(
        // A vusk whose cell pictures cannot be made once its window is up: the first move fails to
        // make one.
        FailureCase{"APicture", PICTURE_FAILURE_EXE, {}, true,
                    "couldn't make a cell picture: couldn't create a 106 x 120 bitmap: no memory left for cell pictures"},
        // A bleat that throws what a failing allocation throws, from inside the press's handler.
        FailureCase{"AHandler", FOREIGN_EXCEPTION_EXE, {}, true, "unexpected failure: std::bad_alloc"},
        // No thread can be started: the font lookup's throws std::system_error during the start.
        FailureCase{"TheStart", VUSK_EXE, {{"LD_PRELOAD", NO_THREADS_SHIM}}, false,
                    "unexpected failure: Resource temporarily unavailable"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

} // namespace
