// The real vusk on a real Wayland compositor (weston, nested in the test's own Xvfb, with the X
// server's pointer as its seat), judged by what weston shows in its window: the game appears, its
// first press narrows it, a drag of its decoration moves it, the decoration's close ends it with 0;
// with the texture-backed surface forbidden it says why and ends with 1 instead of hanging.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop_view.h"
#include "harness/desktop.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using namespace desktop_e2e;
using namespace std::chrono_literals;

constexpr e2e::Size kOutput{1024, 768};
// libdecor's title bar: 24 pixels over the client area, the close button at its right end.
constexpr int kCaptionMiddlePx = 12;
constexpr int kCloseFromRightPx = 16;

class OnWeston : public testing::Test {
protected:
    // Polls weston's output until it shows the client area at a place `where` accepts.
    template <class Where>
    std::optional<e2e::Point> WaitForClient(Where where)
    {
        std::optional<e2e::Point> at;
        e2e::WaitUntil([&] {
            at = FindClientArea(x.Screenshot(output));
            return at && where(*at);
        });
        return at && where(*at) ? at : std::nullopt;
    }

    std::string Logs(e2e::Process& game) { return "game:\n" + game.Output() + "\nweston:\n" + weston.Log(); }

    e2e::Xvfb xvfb;
    e2e::Weston weston{xvfb.Display(), kOutput};
    e2e::XClient x{xvfb.Display()};
    e2e::WindowId output = x.FindWindow(e2e::Weston::kOutputTitle).value();
};

TEST_F(OnWeston, ShowsNarrowsMovesByItsDecorationAndClosesFromItWithZero)
{
    // No X server for the game and no driver named: SDL finds the compositor by itself.
    e2e::Process game({VUSK_EXE}, weston.ClientEnvironment({{"SDL_VIDEODRIVER", ""}, {"SDL_AUDIODRIVER", "dummy"}}));
    const std::optional<e2e::Point> shown = WaitForClient([](e2e::Point) { return true; });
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
    ASSERT_TRUE(Drag(x, output, {at.x + 300, at.y - kCaptionMiddlePx}, by,
                     [&] { return FindClientArea(x.Screenshot(output)); }))
        << "the window does not follow a drag of its title bar\n" << SavedFor(x.Screenshot(output), "wayland_drag");
    const std::optional<e2e::Point> rest = WaitForClient([&](e2e::Point p) {
        return std::abs(p.x - at.x - by.x) <= kDragLostPx && std::abs(p.y - at.y - by.y) <= kDragLostPx &&
               FindClientArea(x.Screenshot(output)) == p;
    });
    ASSERT_TRUE(rest) << "not moved by " << by << " from " << at << "\n"
                      << SavedFor(x.Screenshot(output), "wayland_moved");
    const e2e::Point target = *rest;
    EXPECT_EQ(Board(Crop(x.Screenshot(output), target, kNarrowClient)), "WWW.BBB");

    x.Click(output, target.x + kNarrowClient.width - kCloseFromRightPx, target.y - kCaptionMiddlePx);
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << Logs(game);
}

TEST_F(OnWeston, WithoutATextureSurfaceSaysWhyAndExitsWithOne)
{
    e2e::Process game({"/bin/sh", "-c", "exec \"$0\" >/dev/null", VUSK_EXE},
                      weston.ClientEnvironment({{"SDL_FRAMEBUFFER_ACCELERATION", "0"}, {"SDL_AUDIODRIVER", "dummy"}}));
    const std::optional<int> code = game.WaitExit(e2e::kPatience);
    ASSERT_TRUE(code) << "still running: " << game.Output();
    EXPECT_EQ(*code, 1);
    EXPECT_NE(game.Output().find("couldn't get a surface to paint the window \"Z O D I\" on: "), std::string::npos)
        << game.Output();
}

} // namespace
