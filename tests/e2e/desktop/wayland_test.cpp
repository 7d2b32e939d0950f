// The real vusk on a real Wayland compositor (weston, nested in the test's own Xvfb, with the X
// server's pointer as its seat), judged by what weston shows in its window: the game appears, its
// first press narrows it, a drag of its decoration moves it, the decoration's close ends it with 0;
// on an output of scale 2 it draws at twice the size with sharp text and takes presses there; with
// no renderer to draw through it says why and ends with 1 instead of hanging.
#include <gtest/gtest.h>

#include <optional>
#include <string>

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
// libdecor's title bar: 24 points over the client area, the close button at its right end.
constexpr int kCaptionMiddlePt = 12;
constexpr int kCloseFromRightPt = 16;

class OnWeston : public testing::Test {
protected:
    explicit OnWeston(int scale = 1) : scale_(scale) {}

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
    // A click on the close button of the decoration around a client area of that width in pixels.
    void ClickClose(e2e::Point client, int width)
    {
        x.Click(output, client.x + width - scale_ * kCloseFromRightPt, client.y - scale_ * kCaptionMiddlePt);
    }

    std::string Logs(e2e::Process& game) { return "game:\n" + game.Output() + "\nweston:\n" + weston.Log(); }

    const int scale_;
    e2e::Xvfb xvfb{kOutput.width * scale_, kOutput.height * scale_ + kBelowOutputPx};
    e2e::Weston weston{xvfb.Display(), kOutput, scale_};
    e2e::XClient x{xvfb.Display()};
    e2e::WindowId output = x.FindWindow(e2e::Weston::kOutputTitle).value();
};

TEST_F(OnWeston, ShowsNarrowsMovesByItsDecorationAndClosesFromItWithZero)
{
    // No X server for the game and no driver named: SDL finds the compositor by itself.
    e2e::Process game({VUSK_EXE}, weston.ClientEnvironment({{"SDL_VIDEODRIVER", ""}, {"SDL_AUDIODRIVER", "dummy"}}));
    const std::optional<e2e::Point> shown = WaitForClient(1);
    ASSERT_TRUE(shown) << Logs(game) << "\n" << SavedFor(x.Screenshot(output), "wayland_none");
    const e2e::Point at = *shown;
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
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << Logs(game);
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
};

TEST_F(OnScaledWeston, DrawsAtTheOutputScaleWithSharpTextTakesPressesThereAndClosesWithZero)
{
    e2e::Process game({VUSK_EXE}, weston.ClientEnvironment({{"SDL_AUDIODRIVER", "dummy"}}));
    const std::optional<e2e::Point> shown = WaitForClient(2);
    ASSERT_TRUE(shown) << Logs(game) << "\n" << SavedFor(x.Screenshot(output), "wayland2_none");
    const e2e::Point at = *shown;
    const e2e::Image big = Client(at, kWideClient);
    EXPECT_EQ(ClientWidthAt(x.Screenshot(output), at), 2 * kWideClient.width);
    EXPECT_EQ(ClientHeightAt(x.Screenshot(output), at), 2 * kWideClient.height);
    EXPECT_EQ(Board(scaled_e2e::Designed(big, 2)), "WWW.BBB") << SavedFor(x.Screenshot(output), "wayland2_start");

    ClickCell(at, 2);
    EXPECT_TRUE(e2e::WaitUntil([&] { return ClientWidthAt(x.Screenshot(output), at) == 2 * kNarrowClient.width; }))
        << SavedFor(x.Screenshot(output), "wayland2_narrow");
    ClickCell(at, 3);
    EXPECT_TRUE(e2e::WaitUntil([&] { return Board(scaled_e2e::Designed(Client(at, kNarrowClient), 2)) == "WW.WBBB"; }))
        << SavedFor(x.Screenshot(output), "wayland2_move");
    ClickClose(at, 2 * kNarrowClient.width);
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << Logs(game);

    // The same game at 2 straight on the X server: the compositor passes on the very pixels.
    {
        e2e::Process onX({VUSK_EXE}, xvfb.SdlEnvironment({{"VUSK_SCALE", "2"}, {"SDL_AUDIODRIVER", "dummy"}}));
        const std::optional<e2e::WindowId> window = x.FindWindow("Z O D I");
        ASSERT_TRUE(window) << onX.Output();
        e2e::Image straight;
        EXPECT_TRUE(e2e::WaitUntil([&] {
            straight = x.Screenshot(*window);
            return straight.width == big.width && straight.height == big.height &&
                   Board(scaled_e2e::Designed(straight, 2)) == "WWW.BBB";
        })) << "the game at 2 on X: " << SavedFor(straight, "x11_2");
        EXPECT_EQ(scaled_e2e::Differing(big, straight), 0)
            << "pixels the compositor shows otherwise than the game draws at 2 on X: " << SavedFor(big, "wayland2_big")
            << " against " << SavedFor(straight, "x11_2");
        x.Close(*window);
        EXPECT_EQ(onX.WaitExit(e2e::kPatience), 0) << onX.Output();
    }

    // The same game drawn at 1 on this output: the picture the one above enlarges.
    Park();
    e2e::Process small({VUSK_EXE}, weston.ClientEnvironment({{"VUSK_SCALE", "1"}, {"SDL_AUDIODRIVER", "dummy"}}));
    const std::optional<e2e::Point> designed = WaitForClient(1);
    ASSERT_TRUE(designed) << Logs(small) << "\n" << SavedFor(x.Screenshot(output), "wayland1_none");
    const e2e::Image one = Crop(x.Screenshot(output), *designed, kWideClient);
    {
        SCOPED_TRACE("the game at the output's scale against the game at 1");
        scaled_e2e::ExpectEnlargedWithSharperText(big, one, 2);
    }
    if (HasFailure())
        ADD_FAILURE() << "compared " << SavedFor(big, "wayland2_big") << " with " << SavedFor(one, "wayland2_one");
    ClickClose(*designed, kWideClient.width);
    EXPECT_EQ(small.WaitExit(e2e::kPatience), 0) << Logs(small);
}

// A renderer forbidden by the hint, or one the system cannot give.
struct NoRenderer {
    const char* name;
    e2e::Environment env;
    const char* reason;
};

class WithoutARenderer : public OnWeston, public testing::WithParamInterface<NoRenderer> {};

TEST_P(WithoutARenderer, TheGameSaysWhyAndExitsWithOne)
{
    e2e::Environment env = GetParam().env;
    env.push_back({"SDL_AUDIODRIVER", "dummy"});
    e2e::Process game({"/bin/sh", "-c", "exec \"$0\" >/dev/null", VUSK_EXE}, weston.ClientEnvironment(env));
    const std::optional<int> code = game.WaitExit(e2e::kPatience);
    ASSERT_TRUE(code) << "still running: " << game.Output();
    EXPECT_EQ(*code, 1);
    EXPECT_NE(game.Output().find(std::string("couldn't get a surface to paint the window \"Z O D I\" on: ") +
                                 GetParam().reason),
              std::string::npos)
        << game.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutARenderer,
    testing::Values(NoRenderer{"Forbidden", {{"SDL_FRAMEBUFFER_ACCELERATION", "0"}},
                               "the wayland video driver draws only through a renderer, and "
                               "SDL_FRAMEBUFFER_ACCELERATION=0 forbids one"},
                    NoRenderer{"Failing", {{"LD_PRELOAD", NO_RENDERER_SHIM}},
                               "no renderer for the wayland video driver: " NO_RENDERER_REASON}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
