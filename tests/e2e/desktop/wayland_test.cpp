// The real vusk on a real Wayland session: weston with Xwayland, nested in the test's own Xvfb (the X
// server's pointer is its seat), the game started as a menu starts it, with both WAYLAND_DISPLAY and
// DISPLAY set. Judged by what weston shows in its window: the game is a client of the compositor,
// not of Xwayland, with no GL library and no decoration library mapped; its first press narrows it,
// a drag of its title bar moves it, the bar's close ends it with 0; the bar shows the title, lights
// its close button under the pointer and minimises; the keyboard reaches its buttons; losing the
// compositor ends it with 1; on an output of scale 2 it shows every pixel the
// game draws at 2 on X11, takes presses there, and keeps a VUSK_SCALE=1 the player asked for; on an
// output too small for 2 it takes 1; and a whole game is won there, victory and scatter on screen.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_pictures.h"
#include "desktop_view.h"
#include "harness/desktop.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"
#include "scaled_view.h"

namespace {

using namespace desktop_e2e;
using namespace std::chrono_literals;

// weston's output in points; its X window is as many times larger as its scale, with room below
// it on the screen for the pointer to enter it from.
constexpr e2e::Size kOutput{1024, 768};
constexpr int kBelowOutputPx = 16;
// The title bar: 24 points over the client area, the close button at its right end, the minimise
// button beside it, 32 points each.
constexpr int kCaptionMiddlePt = 12;
constexpr int kCloseFromRightPt = 16;
constexpr int kMinimizeFromRightPt = 48;
constexpr e2e::RGB kCloseLit{0xc4, 0x2b, 0x1c};
// The Exit button's middle, in designed pixels of the client area.
constexpr e2e::Point kExitButton{kInsetPx + 184 + 37, kInsetPx + 408 + 12};

// The OpenGL, EGL and Vulkan libraries (and Mesa's drivers behind them) the process has mapped.
std::vector<std::string> MappedGraphicsLibraries(int pid)
{
    static const char* const kNames[] = {"libGL.", "libGLX", "libEGL", "libGLES", "libOpenGL", "libglapi",
                                         "_dri.so", "libgallium", "libLLVM", "libvulkan"};
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::string path = line.substr(std::min(line.find('/'), line.size()));
        for (const char* name : kNames)
            if (path.find(name) != std::string::npos && std::find(found.begin(), found.end(), path) == found.end())
                found.push_back(path);
    }
    return found;
}

// What a title bar drawn by libdecor's plugin would have brought into the process.
std::vector<std::string> MappedDecorationLibraries(int pid)
{
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        for (const char* name : {"libdecor-cairo", "libcairo.", "libpango", "libgio"})
            if (line.find(name) != std::string::npos && std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
    return found;
}

class OnWeston : public testing::Test {
protected:
    explicit OnWeston(int scale = 1, e2e::Size outputSize = kOutput) : scale_(scale), output_(outputSize) {}

    // The game as the menu of this session starts it.
    std::unique_ptr<e2e::Process> Start(const e2e::Environment& extra = {})
    {
        e2e::Environment env{{"SDL_AUDIODRIVER", "dummy"}};
        env.insert(env.end(), extra.begin(), extra.end());
        return std::make_unique<e2e::Process>(std::vector<std::string>{VUSK_EXE}, weston.SessionEnvironment(env));
    }
    // Polls weston's output until it shows the client area, drawn `scale` times as large, at a
    // place `where` accepts.
    template <class Where>
    std::optional<e2e::Point> WaitForClient(int scale, Where where)
    {
        std::optional<e2e::Point> at;
        e2e::WaitUntil([&] {
            at = FindClientArea(x.Screenshot(output), scale);
            return at && where(*at);
        });
        return at && where(*at) ? at : std::nullopt;
    }
    std::optional<e2e::Point> WaitForClient(int scale)
    {
        return WaitForClient(scale, [](e2e::Point) { return true; });
    }
    // The game shows on the compositor itself: nothing of it on Xwayland, no GL behind its pixels.
    void ExpectNative(e2e::Process& game)
    {
        e2e::XClient xwayland(weston.XwaylandDisplay());
        for (const e2e::WindowInfo& window : xwayland.EveryWindow())
            EXPECT_NE(window.title, "Z O D I") << "the game made an X window on Xwayland";
        EXPECT_EQ(MappedGraphicsLibraries(game.Pid()), std::vector<std::string>{});
        EXPECT_EQ(MappedDecorationLibraries(game.Pid()), std::vector<std::string>{});
    }
    // A click on the close button of the decoration around a client area of that width in pixels.
    void ClickClose(e2e::Point client, int width)
    {
        x.Click(output, client.x + width - scale_ * kCloseFromRightPt, client.y - scale_ * kCaptionMiddlePt);
    }

    std::string Logs(e2e::Process& game) { return "game:\n" + game.Output() + "\nweston:\n" + weston.Log(); }

    const int scale_;
    const e2e::Size output_;
    e2e::Xvfb xvfb{output_.width * scale_, output_.height * scale_ + kBelowOutputPx};
    e2e::Weston weston{xvfb.Display(), {output_, scale_, true}};
    e2e::XClient x{xvfb.Display()};
    e2e::WindowId output = x.FindWindow(e2e::Weston::kOutputTitle).value();
};

TEST_F(OnWeston, IsANativeClientThatNarrowsMovesByItsDecorationAndClosesFromItWithZero)
{
    const std::unique_ptr<e2e::Process> game = Start();
    const std::optional<e2e::Point> shown = WaitForClient(1);
    ASSERT_TRUE(shown) << Logs(*game) << "\n" << SavedFor(x.Screenshot(output), "wayland_none");
    const e2e::Point at = *shown;
    ExpectNative(*game);
    EXPECT_EQ(Board(Crop(x.Screenshot(output), at, kWideClient)), "WWW.BBB")
        << SavedFor(x.Screenshot(output), "wayland_start");
    EXPECT_EQ(ClientWidthAt(x.Screenshot(output), at), kWideClient.width);

    x.Click(output, at.x + kInsetPx + kCellWidthPx / 2, at.y + kCellMiddleYPx);
    EXPECT_TRUE(e2e::WaitUntil([&] { return ClientWidthAt(x.Screenshot(output), at) == kNarrowClient.width; }))
        << SavedFor(x.Screenshot(output), "wayland_narrow");

    // A drag of the title bar towards the middle of the output.
    const e2e::Point by{at.x > 150 ? -100 : 100, at.y > 150 ? -100 : 100};
    ASSERT_TRUE(Drag(x, output, {at.x + 300, at.y - kCaptionMiddlePt}, by,
                     [&] { return FindClientArea(x.Screenshot(output)); }))
        << "the window does not follow a drag of its title bar\n" << SavedFor(x.Screenshot(output), "wayland_drag");
    const std::optional<e2e::Point> rest = WaitForClient(1, [&](e2e::Point p) {
        return std::abs(p.x - at.x - by.x) <= kDragLostPx && std::abs(p.y - at.y - by.y) <= kDragLostPx &&
               FindClientArea(x.Screenshot(output)) == p;
    });
    ASSERT_TRUE(rest) << "not moved by " << by << " from " << at << "\n"
                      << SavedFor(x.Screenshot(output), "wayland_moved");
    const e2e::Point target = *rest;
    EXPECT_EQ(Board(Crop(x.Screenshot(output), target, kNarrowClient)), "WWW.BBB");

    ClickClose(target, kNarrowClient.width);
    EXPECT_EQ(game->WaitExit(e2e::kPatience), 0) << Logs(*game);
}

// The bar above the client area carries the title in light letters on a dark ground; the close
// button lights up red under the pointer and goes dark again after it; the minimise button takes
// the window off the screen, and the game runs on.
TEST_F(OnWeston, ItsTitleBarShowsTheTitleLightsItsCloseButtonAndMinimises)
{
    const std::unique_ptr<e2e::Process> game = Start();
    const std::optional<e2e::Point> shown = WaitForClient(1);
    ASSERT_TRUE(shown) << Logs(*game);
    const e2e::Point at = *shown;
    const e2e::Point barAt{at.x, at.y - 24};
    const e2e::Size bar{kWideClient.width, 24};
    const auto lit = [&] {
        return game_e2e::CountColour(Crop(x.Screenshot(output), barAt, bar), kWideClient.width - 32, 0, 32, 24,
                                     kCloseLit);
    };
    // The title's letters: light pixels in the middle third of a bar otherwise dark.
    const e2e::Image strip = Crop(x.Screenshot(output), barAt, bar);
    int light = 0, dark = 0;
    for (int py = 0; py < bar.height; ++py)
        for (int px = 0; px < bar.width; ++px) {
            const e2e::RGB c = strip.At(px, py);
            const int sum = c.r + c.g + c.b;
            if (sum > 3 * 0x80 && px > bar.width / 3 && px < 2 * bar.width / 3)
                ++light;
            if (sum < 3 * 0x50)
                ++dark;
        }
    EXPECT_GT(light, 30) << "no title in the bar\n" << SavedFor(x.Screenshot(output), "wayland_bar");
    EXPECT_GT(dark, bar.width * bar.height * 8 / 10) << SavedFor(x.Screenshot(output), "wayland_bar");
    EXPECT_EQ(lit(), 0);

    x.Move(output, at.x + kWideClient.width - kCloseFromRightPt, at.y - kCaptionMiddlePt);
    EXPECT_TRUE(e2e::WaitUntil([&] { return lit() > 32 * 24 / 2; }))
        << "the close button did not light up\n" << SavedFor(x.Screenshot(output), "wayland_close_lit");
    x.Move(output, kOutput.width / 2, 2);
    EXPECT_TRUE(e2e::WaitUntil([&] { return lit() == 0; }))
        << "the close button stayed lit\n" << SavedFor(x.Screenshot(output), "wayland_close_unlit");

    x.Click(output, at.x + kWideClient.width - kMinimizeFromRightPt, at.y - kCaptionMiddlePt);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !FindClientArea(x.Screenshot(output)); }))
        << "still on the screen\n" << SavedFor(x.Screenshot(output), "wayland_minimised");
    EXPECT_FALSE(game->WaitExit(200ms)) << Logs(*game);
}

// The compositor's keyboard, as weston passes on the X server's: Alt+R starts a new game, Tab moves
// between the buttons, Return presses the one with the focus.
TEST_F(OnWeston, TheKeyboardReachesTheButtons)
{
    const std::unique_ptr<e2e::Process> game = Start();
    const std::optional<e2e::Point> shown = WaitForClient(1);
    ASSERT_TRUE(shown) << Logs(*game);
    const e2e::Point at = *shown;
    for (const int cell : {2, 3}) {
        x.Click(output, at.x + kInsetPx + kCellWidthPx * cell + kCellWidthPx / 2, at.y + kCellMiddleYPx);
        x.Move(output, kOutput.width / 2, 2);
    }
    ASSERT_TRUE(e2e::WaitUntil([&] { return Board(Crop(x.Screenshot(output), at, kNarrowClient)) == "WW.WBBB"; }))
        << SavedFor(x.Screenshot(output), "wayland_keys_move");
    // The X server's keyboard goes to the window under its pointer, weston's: no focus is set, which
    // would have weston take the keyboard from the game and give it back while the keys arrive.
    x.KeyCombo({"Alt_L", "r"});
    EXPECT_TRUE(e2e::WaitUntil([&] { return Board(Crop(x.Screenshot(output), at, kNarrowClient)) == "WWW.BBB"; }))
        << "Alt+R started no new game\n" << SavedFor(x.Screenshot(output), "wayland_keys_retry");
    // The focus starts on Exit: to Retry and back.
    x.Key("Tab");
    x.Key("Tab");
    x.Key("Return");
    EXPECT_EQ(game->WaitExit(e2e::kPatience), 0) << Logs(*game);
}

// A compositor that goes away takes the game with it at once: one line on standard error, exit 1.
TEST_F(OnWeston, LosingTheCompositorEndsTheGameWithOne)
{
    const std::unique_ptr<e2e::Process> game = Start();
    ASSERT_TRUE(WaitForClient(1)) << Logs(*game);
    weston.Kill();
    const std::optional<int> code = game->WaitExit(e2e::kPatience);
    ASSERT_TRUE(code) << "still running without its compositor: " << game->Output();
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(game->Output().rfind("lost the connection to the Wayland display vusk-wayland", 0), 0u)
        << game->Output();
    EXPECT_EQ(game->Output().find('\n'), game->Output().size() - 1) << "not one line: " << game->Output();
}

// Pixels of exactly `colour` where the headline stands and where the second line stands.
int HeadlinePixels(const e2e::Image& client, e2e::RGB colour)
{
    return game_e2e::CountColour(client, 0, 0, 765, 76, colour);
}
int SecondLinePixels(const e2e::Image& client)
{
    return game_e2e::CountColour(client, 0, 330, 765, 70, game_e2e::kYellow);
}

// The timers tick and the six sprites scatter through the game's own wait on the compositor, and
// every picture reaches the screen whole, each sent with only the rectangles that changed.
TEST_F(OnWeston, WinsAWholeGameWithTheVictoryAndTheScatterOnScreen)
{
    const std::unique_ptr<e2e::Process> game = Start();
    const std::optional<e2e::Point> shown = WaitForClient(1);
    ASSERT_TRUE(shown) << Logs(*game);
    const e2e::Point at = *shown;
    const auto client = [&] { return Crop(x.Screenshot(output), at, kNarrowClient); };
    // A click on a cell, the pointer then back on weston's panel, where its cursor hides nothing.
    const auto press = [&](int cell) {
        x.Click(output, at.x + kInsetPx + kCellWidthPx * cell + kCellWidthPx / 2, at.y + kCellMiddleYPx);
        x.Move(output, kOutput.width / 2, 2);
    };
    for (const game_e2e::Move& move : game_e2e::kSolution) {
        SCOPED_TRACE("move " + std::to_string(move.from) + " to " + std::to_string(move.to));
        press(move.from);
        ASSERT_TRUE(e2e::WaitUntil([&] { return ClientWidthAt(x.Screenshot(output), at) == kNarrowClient.width; }));
        press(move.to);
        ASSERT_TRUE(e2e::WaitUntil([&] { return Board(client()) == move.board; }))
            << "shown: " << Board(client()) << "\n" << SavedFor(x.Screenshot(output), "wayland_move");
    }
    e2e::Image shot;
    EXPECT_TRUE(e2e::WaitUntil([&] {
        shot = client();
        return HeadlinePixels(shot, game_e2e::kRed) > 0;
    })) << "the headline never showed";
    EXPECT_TRUE(e2e::WaitUntil([&] {
        shot = client();
        return HeadlinePixels(shot, game_e2e::kYellow) > 0 && HeadlinePixels(shot, game_e2e::kRed) == 0;
    })) << "the headline never blinked";
    EXPECT_TRUE(e2e::WaitUntil([&] {
        shot = client();
        return SecondLinePixels(shot) > 0 && game_e2e::ShepherdMisses(shot, true) == 0;
    })) << SavedFor(shot, "wayland_victory");
    EXPECT_TRUE(e2e::WaitUntil([&] { return game_e2e::ScatterMisses(shot = client()) == 0; }, 60s))
        << "figure pixels amiss: " << game_e2e::ScatterMisses(shot) << "\n" << SavedFor(shot, "wayland_scatter");
    x.Click(output, at.x + kExitButton.x, at.y + kExitButton.y);
    EXPECT_EQ(game->WaitExit(e2e::kPatience), 0) << Logs(*game);
}

class OnScaledWeston : public OnWeston {
protected:
    OnScaledWeston() : OnWeston(2) {}

    // The client area of the game at its top-left `at`, `size` designed pixels, as drawn at 2.
    e2e::Image Client(e2e::Point at, e2e::Size size)
    {
        return Crop(x.Screenshot(output), at, {2 * size.width, 2 * size.height});
    }
    // Puts the pointer back on the middle of weston's panel, where its cursor hides none of the
    // game's pictures and the game shows no hover look.
    void Park() { x.Move(output, scale_ * kOutput.width / 2, 2); }
    // A click in the middle of the device pixels of a cell's sprite, then back to the panel.
    void ClickCell(e2e::Point at, int cell)
    {
        x.Click(output, at.x + 2 * (kInsetPx + kCellWidthPx * cell + kCellWidthPx / 2) + 1,
                at.y + 2 * (kInsetPx + kCellMiddleYPx) + 1);
        Park();
    }

    // The game straight on the X server at `scale`: its first picture, and the picture after the
    // first move; then it is closed.
    std::vector<e2e::Image> OnX11(const char* scale)
    {
        e2e::Process onX({VUSK_EXE}, xvfb.SdlEnvironment({{"VUSK_SCALE", scale}, {"SDL_AUDIODRIVER", "dummy"}}));
        const std::optional<e2e::WindowId> window = x.FindWindow("Z O D I");
        if (!window) {
            ADD_FAILURE() << onX.Output();
            return {};
        }
        const int n = std::stoi(scale);
        std::vector<e2e::Image> pictures(2);
        const auto showing = [&](e2e::Image& into, e2e::Size size, const char* board) {
            return e2e::WaitUntil([&] {
                into = x.Screenshot(*window);
                return into.width == n * size.width && into.height == n * size.height &&
                       Board(scaled_e2e::Designed(into, n)) == board;
            });
        };
        EXPECT_TRUE(showing(pictures[0], kWideClient, "WWW.BBB")) << SavedFor(pictures[0], "x11_start");
        for (const int cell : {2, 3})
            x.Click(*window, n * (kInsetPx + kCellWidthPx * cell + kCellWidthPx / 2) + 1,
                    n * (kInsetPx + kCellMiddleYPx) + 1);
        x.Move(*window, 0, 0);
        EXPECT_TRUE(showing(pictures[1], kNarrowClient, "WW.WBBB")) << SavedFor(pictures[1], "x11_move");
        x.Close(*window);
        EXPECT_EQ(onX.WaitExit(e2e::kPatience), 0) << onX.Output();
        return pictures;
    }
};

TEST_F(OnScaledWeston, ShowsEveryPixelTheGameDrawsAtTwoOnX11AndKeepsTheScaleThePlayerAsks)
{
    // The same game at 2 and at 1 straight on the X server, hidden under weston once closed.
    const std::vector<e2e::Image> straight = OnX11("2");
    const std::vector<e2e::Image> designed = OnX11("1");
    ASSERT_EQ(straight.size(), 2u);
    ASSERT_EQ(designed.size(), 2u);

    Park();
    const std::unique_ptr<e2e::Process> game = Start();
    const std::optional<e2e::Point> shown = WaitForClient(2);
    ASSERT_TRUE(shown) << Logs(*game) << "\n" << SavedFor(x.Screenshot(output), "wayland2_none");
    const e2e::Point at = *shown;
    ExpectNative(*game);
    const e2e::Image big = Client(at, kWideClient);
    EXPECT_EQ(scaled_e2e::Differing(big, straight[0]), 0)
        << "pixels the compositor shows otherwise than the game draws at 2 on X11: " << SavedFor(big, "wayland2_big")
        << " against " << SavedFor(straight[0], "x11_2");
    {
        SCOPED_TRACE("the game at the output's scale against the game at 1");
        scaled_e2e::ExpectEnlargedWithSharperText(big, designed[0], 2);
    }

    ClickCell(at, 2);
    EXPECT_TRUE(e2e::WaitUntil([&] { return ClientWidthAt(x.Screenshot(output), at) == 2 * kNarrowClient.width; }))
        << SavedFor(x.Screenshot(output), "wayland2_narrow");
    ClickCell(at, 3);
    e2e::Image moved;
    EXPECT_TRUE(e2e::WaitUntil([&] {
        moved = Client(at, kNarrowClient);
        return scaled_e2e::Differing(moved, straight[1]) == 0;
    })) << "after a move the compositor shows otherwise than X11: " << SavedFor(moved, "wayland2_move")
        << " against " << SavedFor(straight[1], "x11_2_move");
    ClickClose(at, 2 * kNarrowClient.width);
    EXPECT_EQ(game->WaitExit(e2e::kPatience), 0) << Logs(*game);

    // VUSK_SCALE=1 is the player's word: one device pixel for each designed one, sharp, and small.
    Park();
    const std::unique_ptr<e2e::Process> small = Start({{"VUSK_SCALE", "1"}});
    const std::optional<e2e::Point> one = WaitForClient(1);
    ASSERT_TRUE(one) << Logs(*small) << "\n" << SavedFor(x.Screenshot(output), "wayland1_none");
    EXPECT_EQ(Board(Crop(x.Screenshot(output), *one, kWideClient)), "WWW.BBB");
    EXPECT_EQ(ClientWidthAt(x.Screenshot(output), *one), kWideClient.width);
    ClickClose(*one, kWideClient.width);
    EXPECT_EQ(small->WaitExit(e2e::kPatience), 0) << Logs(*small);
}

// An output of 1600 x 1200 pixels at scale 2 holds no window of 1880 pixels: the game takes the
// largest scale that fits, 1, and stays sharp at its own pixels.
class OnASmallScaledOutput : public OnWeston {
protected:
    OnASmallScaledOutput() : OnWeston(2, {800, 600}) {}
};

TEST_F(OnASmallScaledOutput, TheWindowTakesTheLargestScaleThatFits)
{
    const std::unique_ptr<e2e::Process> game = Start();
    const std::optional<e2e::Point> shown = WaitForClient(1);
    ASSERT_TRUE(shown) << Logs(*game) << "\n" << SavedFor(x.Screenshot(output), "wayland_small");
    EXPECT_EQ(Board(Crop(x.Screenshot(output), *shown, kWideClient)), "WWW.BBB");
    EXPECT_EQ(ClientWidthAt(x.Screenshot(output), *shown), kWideClient.width);
    // 465 pixels are no whole number of points at 2: the window takes one more row of its colour.
    EXPECT_EQ(ClientHeightAt(x.Screenshot(output), *shown), kWideClient.height + 1);
    ClickClose(*shown, kWideClient.width);
    EXPECT_EQ(game->WaitExit(e2e::kPatience), 0) << Logs(*game);
    EXPECT_EQ(game->Output(), "");
}

} // namespace
