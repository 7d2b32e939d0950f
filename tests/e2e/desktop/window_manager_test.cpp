// The real vusk under real X11 window managers (openbox, xfwm4, icewm, mutter), each started on the
// test's own Xvfb: the frame centred in the work area, the first press narrowing it in place,
// full-screen and maximised states taken back, a size forced from outside, minimising, closing with
// Alt+F4, from the task bar and from the window menu (exit code 0, the river silenced), and a screen
// smaller than the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio_match.h"
#include "desktop_view.h"
#include "harness/desktop.h"
#include "harness/ewmh.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using namespace desktop_e2e;

const audio::Pcm& River()
{
    static const audio::Pcm river = audio::LoadWav(VUSK_SOUNDS_DIR "/river.wav");
    return river;
}

std::string FreshAudioPath()
{
    static int count = 0;
    const std::string name = "vusk-desktop-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".raw";
    return (std::filesystem::temp_directory_path() / name).string();
}

std::string Named(const testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

// The game on a window manager, on an X server of its own with a screen of the given size.
class GameOnDesktop {
public:
    GameOnDesktop(const std::string& manager, int screenWidth, int screenHeight)
        : xvfb(screenWidth, screenHeight), wm(manager, xvfb.Display())
    {
    }
    ~GameOnDesktop() { std::filesystem::remove(audioPath); }

    // Waits for the window to be managed, framed and painted with the start position.
    void Find()
    {
        const std::optional<e2e::WindowId> found = ewmh.FindClient("Z O D I");
        ASSERT_TRUE(found) << Logs();
        window = *found;
        ASSERT_TRUE(e2e::WaitUntil([&] { return ewmh.Frame(window).has_value(); })) << "no frame extents";
        frame = *ewmh.Frame(window);
        ASSERT_TRUE(ewmh.WorkArea());
        area = *ewmh.WorkArea();
    }

    bool ShowsStart() { return x.IsViewable(window) && Board(x.Screenshot(window)) == "WWW.BBB"; }

    void PressCell(int cell) { x.Click(window, kInsetPx + kCellWidthPx * cell + kCellWidthPx / 2, kCellMiddleYPx); }

    std::string Logs() { return "game:\n" + game.Output() + "\n" + wm.Name() + ":\n" + wm.Log(); }

    const std::string audioPath = FreshAudioPath();
    e2e::Xvfb xvfb;
    e2e::WindowManager wm;
    e2e::Process game{{VUSK_EXE},
                      xvfb.SdlEnvironment(wm.SessionEnvironment(
                          {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audioPath}}))};
    e2e::XClient x{xvfb.Display()};
    e2e::EwmhClient ewmh{xvfb.Display()};
    e2e::WindowId window = 0;
    e2e::FrameExtents frame;
    e2e::Rect area;
};

class OnWindowManager : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(desk.Find());
        ASSERT_TRUE(e2e::WaitUntil([&] { return desk.ShowsStart(); })) << "never painted\n" << desk.Logs();
    }

    GameOnDesktop desk{GetParam(), 1280, 1024};
    e2e::XClient& x = desk.x;
    e2e::EwmhClient& ewmh = desk.ewmh;
    const e2e::WindowId& window = desk.window;
};

TEST_P(OnWindowManager, ShowsTheBoardWithItsFrameCentredInTheWorkArea)
{
    EXPECT_EQ(x.Title(window), "Z O D I");
    EXPECT_EQ(x.ClientSize(window), kWideClient);
    // Centred once the manager has put it in place.
    auto offCentre = [&] {
        const e2e::Rect frame = FrameOf(x, window, desk.frame);
        const e2e::Point centre = CentreIn(desk.area, frame);
        return std::max(std::abs(frame.x - centre.x), std::abs(frame.y - centre.y));
    };
    e2e::WaitUntil([&] { return offCentre() <= 2; }, std::chrono::seconds(5));
    const e2e::Rect frame = FrameOf(x, window, desk.frame);
    EXPECT_LE(offCentre(), 2) << "frame " << frame << " (" << desk.frame << ") in the work area " << desk.area
                              << ", centred at " << CentreIn(desk.area, frame);
    const e2e::Image shot = x.Screenshot(window);
    EXPECT_TRUE(StripIsGreen(shot)) << SavedFor(shot, GetParam() + "_start");
}

TEST_P(OnWindowManager, FirstPressNarrowsItKeepingItsLeftEdge)
{
    const e2e::Point before = x.RootPosition(window);
    desk.PressCell(0);
    ASSERT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(window) == kNarrowClient; }))
        << "still " << x.ClientSize(window);
    EXPECT_EQ(x.RootPosition(window), before);
    EXPECT_EQ(ewmh.Frame(window), desk.frame);
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.ShowsStart() && StripIsGreen(x.Screenshot(window)); }))
        << SavedFor(x.Screenshot(window), GetParam() + "_narrow");
}

TEST_P(OnWindowManager, FullScreenAndMaximisedRequestsLeaveTheClientAsItWas)
{
    const e2e::Point before = x.RootPosition(window);
    const struct {
        const char* first;
        const char* second;
    } requests[] = {{"_NET_WM_STATE_FULLSCREEN", ""},
                    {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}};
    bool above = false;
    for (const auto& request : requests) {
        SCOPED_TRACE(request.first);
        ewmh.ChangeState(window, true, request.first, request.second);
        // Managers handle requests in order: once the next one shows, this one has been handled.
        above = !above;
        ewmh.ChangeState(window, above, "_NET_WM_STATE_ABOVE");
        ASSERT_TRUE(e2e::WaitUntil([&] { return ewmh.HasState(window, "_NET_WM_STATE_ABOVE") == above; }));
        EXPECT_TRUE(e2e::WaitUntil([&] {
            return !ewmh.HasState(window, request.first) && x.ClientSize(window) == kWideClient &&
                   x.RootPosition(window) == before;
        })) << "client " << x.ClientSize(window) << " at " << x.RootPosition(window) << ", states "
            << testing::PrintToString(ewmh.States(window));
    }
    // Nothing of the larger picture is left, and the first press still narrows it cleanly.
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.ShowsStart() && StripIsGreen(x.Screenshot(window)); }))
        << SavedFor(x.Screenshot(window), GetParam() + "_after_states");
    desk.PressCell(0);
    ASSERT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(window) == kNarrowClient; }))
        << "still " << x.ClientSize(window);
    EXPECT_TRUE(e2e::WaitUntil([&] { return desk.ShowsStart() && StripIsGreen(x.Screenshot(window)); }))
        << SavedFor(x.Screenshot(window), GetParam() + "_narrow_after_states");
}

TEST_P(OnWindowManager, ASizeForcedFromOutsideLeavesNothingStale)
{
    ewmh.Resize(window, {1100, 700});
    // Managers handle requests in order: once the state shows, the resize has been handled.
    ewmh.ChangeState(window, true, "_NET_WM_STATE_ABOVE");
    ASSERT_TRUE(e2e::WaitUntil([&] { return ewmh.HasState(window, "_NET_WM_STATE_ABOVE"); }));
    // Whatever size the manager left: the board at the top left and the window colour beyond it.
    auto clean = [&] {
        const e2e::Image shot = x.Screenshot(window);
        if (Board(shot) != "WWW.BBB")
            return false;
        for (int row = 0; row < shot.height; ++row)
            for (int col = row < kWideClient.height ? kWideClient.width : 0; col < shot.width; ++col)
                if (shot.At(col, row) != kWindowGreen)
                    return false;
        return true;
    };
    EXPECT_TRUE(e2e::WaitUntil(clean)) << "at " << x.ClientSize(window) << ": "
                                       << SavedFor(x.Screenshot(window), GetParam() + "_forced");
    desk.PressCell(0);
    ASSERT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(window) == kNarrowClient; }))
        << "still " << x.ClientSize(window);
    EXPECT_TRUE(e2e::WaitUntil([&] { return desk.ShowsStart() && StripIsGreen(x.Screenshot(window)); }))
        << SavedFor(x.Screenshot(window), GetParam() + "_narrow_after_forced");
}

TEST_P(OnWindowManager, MinimisesAndComesBackPainted)
{
    // A compositing manager may keep a minimised window mapped and only hide it.
    auto minimised = [&] { return ewmh.Iconic(window) || ewmh.HasState(window, "_NET_WM_STATE_HIDDEN"); };
    ewmh.Minimise(window);
    ASSERT_TRUE(e2e::WaitUntil(minimised)) << "not minimised; states " << testing::PrintToString(ewmh.States(window));
    ewmh.Activate(window);
    ASSERT_TRUE(e2e::WaitUntil([&] { return !minimised() && x.IsViewable(window); }));
    EXPECT_TRUE(e2e::WaitUntil([&] { return desk.ShowsStart(); }))
        << SavedFor(x.Screenshot(window), GetParam() + "_restored");
}

// Waits for the river to play, sends `close`, and expects exit code 0 and the river silenced by it.
template <class Close>
void ExpectClosedInSilence(GameOnDesktop& desk, Close close)
{
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.ewmh.ActiveWindow() == desk.window; }))
        << "the window never became active";
    ASSERT_TRUE(e2e::WaitUntil([&] { return audio::RawFrames(desk.audioPath) >= audio::kRateHz / 2; }))
        << "no sound written";
    const std::size_t closing = audio::RawFrames(desk.audioPath);
    close();
    ASSERT_EQ(desk.game.WaitExit(e2e::kPatience), 0) << desk.Logs();

    const audio::Pcm out = audio::ReadRawAfterExit(desk.audioPath);
    const std::vector<audio::Segment> heard = audio::Segments(out, 0, {{"river", &River(), true}});
    ASSERT_EQ(audio::Names(heard), std::vector<std::string>{"river"}) << audio::Describe(heard);
    const std::size_t riverEnd = heard[0].at + heard[0].frames;
    EXPECT_GE(riverEnd, closing) << audio::Describe(heard);
    EXPECT_GT(out.Frames(), riverEnd) << "the river played to the end of the process: " << audio::Describe(heard);
}

TEST_P(OnWindowManager, AltF4EndsTheGameWithZeroInSilence)
{
    ExpectClosedInSilence(desk, [&] { x.KeyCombo({"Alt_L", "F4"}); });
}

TEST_P(OnWindowManager, TaskBarCloseEndsTheGameWithZeroInSilence)
{
    ExpectClosedInSilence(desk, [&] { ewmh.CloseRequest(window); });
}

// The keys that reach Close in each manager's window menu, opened with Alt+Space.
const std::map<std::string, std::vector<const char*>> kMenuClose{
    {"openbox", {"Up", "Return"}}, {"xfwm4", {"Up", "Return"}}, {"icewm", {"Up", "Up", "Return"}}};

TEST_P(OnWindowManager, WindowMenuCloseEndsTheGameWithZeroInSilence)
{
    const auto keys = kMenuClose.find(GetParam());
    if (keys == kMenuClose.end())
        GTEST_SKIP() << GetParam() << " shows no window menu of its own (GNOME Shell draws it)";
    auto viewable = [&] {
        int count = 0;
        for (const e2e::WindowInfo& w : x.TopLevelWindows())
            count += w.viewable;
        return count;
    };
    ExpectClosedInSilence(desk, [&] {
        // With the focus on Retry a stray Return starts a new game instead of quitting.
        x.Key("Tab");
        const int before = viewable();
        x.KeyCombo({"Alt_L", "space"});
        ASSERT_TRUE(e2e::WaitUntil([&] { return viewable() > before; })) << "no window menu came up";
        for (const char* key : keys->second)
            x.Key(key);
    });
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnWindowManager, testing::ValuesIn(e2e::KnownWindowManagers()), Named);

// ---- A screen smaller than the window

constexpr int kSnapPx = 5;

class OnSmallScreen : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(desk.Find()); }

    // The client area as the screen shows it (the window reaches past the screen's right edge).
    e2e::Image ClientOnScreen()
    {
        return Crop(desk.x.Screenshot(desk.x.Root()), desk.x.RootPosition(desk.window), kWideClient);
    }

    GameOnDesktop desk{GetParam(), 800, 600};
};

TEST_P(OnSmallScreen, KeepsTheCaptionAndTheFirstSheepOnScreenAndMovesByItsCaption)
{
    e2e::XClient& x = desk.x;
    const e2e::Rect frame = FrameOf(x, desk.window, desk.frame);
    EXPECT_GE(frame.x, desk.area.x) << "frame " << frame << " in " << desk.area;
    EXPECT_GE(frame.y, desk.area.y) << "frame " << frame << " in " << desk.area;
    EXPECT_TRUE(e2e::WaitUntil([&] { return FirstCell(ClientOnScreen()) == 'W'; }))
        << SavedFor(ClientOnScreen(), GetParam() + "_small");

    // Dragged by its caption, 60 right and 40 down.
    const e2e::Point before = x.RootPosition(desk.window);
    ASSERT_TRUE(Drag(x, x.Root(), {frame.x + 120, frame.y + desk.frame.top / 2}, {60, 40},
                     [&] { return std::optional(x.RootPosition(desk.window)); }))
        << "the window does not follow a drag of its caption";
    // Some managers snap a moved window a few pixels to an edge.
    auto arrived = [&] {
        const e2e::Point now = x.RootPosition(desk.window);
        return std::abs(now.x - before.x - 60) <= kSnapPx && std::abs(now.y - before.y - 40) <= kSnapPx;
    };
    EXPECT_TRUE(e2e::WaitUntil(arrived)) << "at " << x.RootPosition(desk.window) << ", was at " << before;
    EXPECT_TRUE(e2e::WaitUntil([&] { return FirstCell(ClientOnScreen()) == 'W'; }))
        << SavedFor(ClientOnScreen(), GetParam() + "_small_moved");
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnSmallScreen, testing::ValuesIn(e2e::KnownWindowManagers()), Named);

} // namespace
