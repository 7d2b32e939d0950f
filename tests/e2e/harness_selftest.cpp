// harness_selftest: the end-to-end harness checked against a small SDL window of known looks.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "harness/process.h"
#include "harness/recorder.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using e2e::Button;
using e2e::RGB;
using namespace std::chrono_literals;

// The colours are compared exactly, with no tolerance, so the fixture has to paint precisely these
// values.
constexpr RGB kRed{255, 0, 0};
constexpr RGB kBlue{0, 0, 255};
constexpr e2e::Point kFixtureOrigin{200, 150};  // Where fixture_window places itself.

// A fresh server with the fixture window up and painted.
class FixtureWindow : public ::testing::Test {
protected:
    // GoogleTest skips the test body when an ASSERT in SetUp fails, so every test here can rely on
    // a valid window. Finding the window is not enough: it can be viewable before its first paint,
    // so the wait for a red corner keeps screenshots from reading unpainted pixels.
    void SetUp() override {
        const std::optional<e2e::WindowId> found = x.FindWindow("fixture");
        ASSERT_TRUE(found) << "fixture output:\n" << fixture.Output();
        window = *found;
        ASSERT_TRUE(x.WaitForPixel(window, 0, 0, kRed)) << "the fixture never painted";
    }

    // Members are built in declaration order: fixture and x both need the display that xvfb has
    // chosen, so xvfb must stay first.
    e2e::Xvfb xvfb;
    e2e::Process fixture{{FIXTURE_EXE}, xvfb.SdlEnvironment()};
    e2e::XClient x{xvfb.Display()};
    e2e::WindowId window = 0;
};

TEST_F(FixtureWindow, IsFoundByItsTitleWithItsSizeAndPlace) {
    EXPECT_EQ(x.Title(window), "fixture");
    EXPECT_EQ(x.ClientSize(window), (e2e::Size{300, 200}));
    EXPECT_EQ(x.RootPosition(window), kFixtureOrigin);
    EXPECT_TRUE(x.IsViewable(window));
    bool listed = false;
    for (const e2e::WindowInfo& info : x.TopLevelWindows()) {
        listed = listed || (info.id == window && info.title == "fixture" && info.viewable);
    }
    EXPECT_TRUE(listed);
}

TEST_F(FixtureWindow, OnlyTheExactTitleMatches) {
    for (const char* near_miss : {"", " fixture", "fixture ", "Fixture", "fixtur", "no such"}) {
        EXPECT_FALSE(x.FindWindow(near_miss, 300ms)) << '"' << near_miss << '"';
    }
    // The exact title is still found after the misses, so they were not caused by the window
    // having gone.
    EXPECT_EQ(x.FindWindow("fixture", 300ms), window);
    EXPECT_TRUE(fixture.Running());
}

TEST_F(FixtureWindow, ScreenshotShowsRedLeftHalfAndBlueRightHalf) {
    const e2e::Image shot = x.Screenshot(window);
    ASSERT_EQ(shot.width, 300);
    ASSERT_EQ(shot.height, 200);
    // Columns 149 and 150 are the two sides of the colour edge in a 300-pixel width; the other
    // points are outer corners. A picture shifted or cropped by one pixel fails at one of them.
    const struct {
        int x, y;
        RGB colour;
    } cases[] = {{0, 0, kRed},     {149, 0, kRed},     {149, 199, kRed}, {0, 199, kRed},
                 {150, 0, kBlue}, {150, 199, kBlue}, {299, 0, kBlue},  {299, 199, kBlue}};
    for (const auto& c : cases) {
        EXPECT_EQ(shot.At(c.x, c.y), c.colour) << "at (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(x.Pixel(window, c.x, c.y), c.colour) << "at (" << c.x << ", " << c.y << ")";
    }
    // Valid columns are 0 to 299 and valid rows start at 0, so these are the nearest misses on two
    // sides.
    EXPECT_THROW(shot.At(300, 0), std::out_of_range);
    EXPECT_THROW(shot.At(0, -1), std::out_of_range);
}

TEST_F(FixtureWindow, ScreenOfTheRootShowsTheWindowWhereItIs) {
    EXPECT_EQ(x.ClientSize(x.Root()), (e2e::Size{1280, 1024}));
    const e2e::Image screen = x.Screenshot(x.Root());
    EXPECT_EQ(screen.At(kFixtureOrigin.x, kFixtureOrigin.y), kRed);
    EXPECT_EQ(screen.At(kFixtureOrigin.x + 299, kFixtureOrigin.y + 199), kBlue);
    // This is (199, 149), diagonally just outside the window's corner. The background's colour is
    // left open; it only has to differ from both halves.
    const RGB outside = screen.At(kFixtureOrigin.x - 1, kFixtureOrigin.y - 1);
    EXPECT_NE(outside, kRed);
    EXPECT_NE(outside, kBlue);
}

TEST_F(FixtureWindow, SavedPpmHoldsThePixels) {
    const std::string path = ::testing::TempDir() + "harness_selftest_fixture.ppm";
    x.Screenshot(window).SavePpm(path);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string header = "P6\n300 200\n255\n";
    // The header is 15 bytes and the pixels take 300 * 200 * 3 = 180000, so the file must be
    // 180015 bytes long. The ASSERT also protects the substr offsets below.
    ASSERT_EQ(bytes.size(), header.size() + 300 * 200 * 3);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    // The explicit length 3 is needed because the pixel contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(bytes.substr(header.size(), 3), std::string("\xff\x00\x00", 3));
    EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\x00\x00\xff", 3));
    std::remove(path.c_str());
}

TEST_F(FixtureWindow, CloseRequestEndsItWithZero) {
    x.Close(window);
    EXPECT_EQ(fixture.WaitExit(e2e::kPatience), 0) << fixture.Output();
    // The process ending and the server dropping its windows are separate events, so this polls;
    // the checks below need the window to be gone.
    EXPECT_TRUE(e2e::WaitUntil([&] { return !x.IsViewable(window); }));
    EXPECT_FALSE(x.FindWindow("fixture", 300ms));
    EXPECT_THROW(x.ClientSize(window), std::runtime_error);
}

struct PointerCase {
    const char* name;
    Button button;
    int x, y;
    bool press_only;  // Press alone must reach the window; Release comes after it has gone.
    int exit_code;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of its raw bytes.
void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }

// FixtureWindow is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FixturePointer : public FixtureWindow, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(FixturePointer, PressReachesTheWindowAtThatSpot) {
    const PointerCase& c = GetParam();
    if (c.press_only) {
        x.Press(window, c.x, c.y, c.button);
    } else {
        x.Click(window, c.x, c.y, c.button);
    }
    EXPECT_EQ(fixture.WaitExit(e2e::kPatience), c.exit_code) << fixture.Output();
    if (c.press_only) {
        // The fixture has exited by now, so this releases the button on a window that no longer
        // exists, which must not throw.
        EXPECT_NO_THROW(x.Release(window, c.x, c.y, c.button));
    }
    // The whole output is compared, so a second reported press fails too. The middle-button case
    // expects "press 2 at 299,199".
    EXPECT_EQ(fixture.Output(), "press " + std::to_string(static_cast<int>(c.button)) + " at " +
                                    std::to_string(c.x) + "," + std::to_string(c.y) + "\n");
}

// (0, 0) and (299, 199) are the first and last pixels of the 300 x 200 window, so coordinates off
// by one outwards would miss it.
INSTANTIATE_TEST_SUITE_P(
    Buttons, FixturePointer,
    ::testing::Values(PointerCase{"LeftAtTopLeft", Button::Left, 0, 0, false, 11},
                      PointerCase{"MiddleAtBottomRight", Button::Middle, 299, 199, false, 12},
                      PointerCase{"RightInTheMiddle", Button::Right, 150, 100, false, 13},
                      PointerCase{"LeftPressOnly", Button::Left, 20, 180, true, 11}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct KeyCase {
    const char* name;
    std::vector<std::string_view> keys;  // Held in order, as KeyCombo does.
    int exit_code;
    const char* output;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class FixtureKeys : public FixtureWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FixtureKeys, FocusedWindowGetsTheKey) {
    const KeyCase& c = GetParam();
    x.Focus(window);
    // KeyCombo takes an initializer_list, which cannot be made from a vector, so the keys are
    // spelled out here. A case therefore holds one or two keys.
    if (c.keys.size() == 1) {
        x.Key(c.keys[0]);
    } else {
        x.KeyCombo({c.keys[0], c.keys[1]});
    }
    EXPECT_EQ(fixture.WaitExit(e2e::kPatience), c.exit_code) << fixture.Output();
    EXPECT_EQ(fixture.Output(), c.output);
}

INSTANTIATE_TEST_SUITE_P(Keys, FixtureKeys,
                         ::testing::Values(KeyCase{"Letter", {"n"}, 113, "key n\n"},
                                           KeyCase{"AltLetter", {"Alt_L", "x"}, 173, "key x\n"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(FixtureWindow, UnknownKeyNameThrowsAndPressesNothing) {
    x.Focus(window);
    // The valid "a" comes first on purpose: the bad name must be noticed before any key goes down.
    // A key press makes the fixture exit in the cases above, so its still running shows that "a"
    // was not sent.
    EXPECT_THROW(x.KeyCombo({"a", "NoSuchKey"}), std::invalid_argument);
    EXPECT_FALSE(fixture.WaitExit(300ms)) << fixture.Output();
}

TEST(Xvfb, ParallelServersGetTheirOwnDisplays) {
    // Both servers are alive together, so the second cannot simply reuse a display the first has
    // given up.
    e2e::Xvfb first;
    e2e::Xvfb second;
    EXPECT_NE(first.Display(), second.Display());
    e2e::XClient a(first.Display());
    e2e::XClient b(second.Display());
    EXPECT_EQ(a.ClientSize(a.Root()), (e2e::Size{1280, 1024}));
    EXPECT_EQ(b.ClientSize(b.Root()), (e2e::Size{1280, 1024}));
}

TEST(Xvfb, MissingServerFailsNamingIt) {
    // Copied into a string because setenv may invalidate the pointer that getenv returns.
    const std::string saved_path = std::getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    try {
        e2e::Xvfb server;
        ADD_FAILURE() << "Xvfb started with no Xvfb on PATH";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("xvfb package"), std::string::npos) << e.what();
    }
    // PATH belongs to the whole test process, and later tests need it to find sh and sleep.
    // ADD_FAILURE does not leave the function, so this line is reached after it as well.
    setenv("PATH", saved_path.c_str(), 1);
}

TEST(Process, CapturesOutputAndExitCode) {
    e2e::Process p({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(p.WaitExit(e2e::kPatience), 3);
    EXPECT_EQ(p.Output(), "out\nerr\n");
}

TEST(Process, AddsAndOverridesEnvironment) {
    e2e::Process p({"sh", "-c", "printf '%s|%s' \"$E2E_VALUE\" \"$HOME\""},
                   {{"E2E_VALUE", "a b"}, {"HOME", "/nowhere"}});
    EXPECT_EQ(p.WaitExit(e2e::kPatience), 0);
    EXPECT_EQ(p.Output(), "a b|/nowhere");
}

TEST(Process, DeathBySignalIsNegative) {
    // $$ is the shell's own process id, so the shell dies by the signal instead of returning an
    // exit code.
    e2e::Process p({"sh", "-c", "kill -TERM $$"});
    EXPECT_EQ(p.WaitExit(e2e::kPatience), -SIGTERM);
}

TEST(Process, StillRunningTimesOutUntilKilled) {
    e2e::Process p({"sleep", "600"});
    EXPECT_FALSE(p.WaitExit(100ms));
    EXPECT_TRUE(p.Running());
    p.Kill();
    EXPECT_FALSE(p.Running());
    // A zero timeout is enough because Kill has already seen the process end; the status stays
    // available afterwards.
    EXPECT_EQ(p.WaitExit(0ms), -SIGKILL);
}

TEST(Process, MissingProgramThrowsNamingIt) {
    try {
        e2e::Process p({"/nonexistent/vusk-e2e-program"});
        ADD_FAILURE() << "a missing program started";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/vusk-e2e-program"), std::string::npos)
            << e.what();
    }
}

}  // namespace

// A recording's pieces, 1024 frames each a quantum apart, read with a little jitter; `lostAt` drops
// `lost` frames from the recording there, `stallAt` holds the reader up for 300 ms, after which it
// reads what has piled up in one piece.
struct PiecesCase {
    const char* name;
    // Compared for equality with a counter that moves in steps of 1024, so it must be a multiple
    // of 1024 to take effect.
    std::size_t lostAt;
    std::size_t lost;
    std::size_t stallAt;
    double expectMs;
};
void PrintTo(const PiecesCase& c, std::ostream* os) { *os << c.name; }

class RecordingTimeline : public testing::TestWithParam<PiecesCase> {};

TEST_P(RecordingTimeline, ShowsTheTimeTheRecordingLostAndOnlyThat) {
    constexpr int kRate = 44100;
    constexpr std::size_t kQuantum = 1024;
    const PiecesCase& c = GetParam();
    const auto start = std::chrono::steady_clock::now();
    // Converts a frame number to the moment it is played: frame 44100 is one second after start.
    const auto playedAt = [&](std::size_t frame) {
        return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(static_cast<double>(frame) / kRate));
    };
    std::vector<e2e::RecordedPiece> pieces;
    std::size_t recorded = 0;
    const auto stallEnd = playedAt(c.stallAt) + std::chrono::milliseconds(300);
    for (std::size_t played = 0; played < 3 * kRate; played += kQuantum) {
        // Only played jumps ahead, not recorded, so later pieces arrive later while their frame
        // numbers run on without a gap. Losing 1024 frames shifts them by 1024 / 44100 s, about
        // 23.2 ms.
        if (played == c.lostAt) {
            played += c.lost;
        }
        // A piece can be read only once its last frame has played, hence the added quantum. The
        // jitter is repeatable and stays below 3 ms.
        auto at = playedAt(played + kQuantum) + std::chrono::microseconds(played * 7919 % 3000);
        // With stallAt at 40 * 1024, the reader is held from about 929 ms to 1229 ms. The first
        // held piece is stamped stallEnd, and the following ones are merged into it.
        const bool held = at > playedAt(c.stallAt) && at < stallEnd;
        if (held && !pieces.empty() && pieces.back().at == stallEnd) {
            pieces.back().frames += kQuantum;  // read with the piece before it
            recorded += kQuantum;
            continue;
        }
        pieces.push_back({held ? stallEnd : at, recorded, kQuantum});
        recorded += kQuantum;
    }
    // A position in recorded frames, half a quantum in, so it falls inside a piece and not on a
    // boundary. For a loss at 45056 it is 45568, within the first quantum after the gap; without a
    // loss it is 44612, about one second in.
    const std::size_t where = (c.lostAt ? c.lostAt : kRate) + kQuantum / 2;
    EXPECT_NEAR(e2e::TimeLostAt(pieces, where, kRate, kQuantum, std::chrono::seconds(1)).count(), c.expectMs, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, RecordingTimeline,
    testing::Values(PiecesCase{"Whole", 0, 0, static_cast<std::size_t>(-1), 0.0},
                    PiecesCase{"AQuantumLost", 44 * 1024, 1024, static_cast<std::size_t>(-1), 1024 * 1000.0 / 44100},
                    PiecesCase{"ReadLateInOnePiece", 0, 0, 40 * 1024, 0.0},
                    PiecesCase{"LostWhileReadLate", 44 * 1024, 2048, 40 * 1024, 2048 * 1000.0 / 44100}),
    [](const testing::TestParamInfo<PiecesCase>& param) { return std::string(param.param.name); });
