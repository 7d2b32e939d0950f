// Alt+F4 as the first thing a player does after a fresh start: one press ends the game with 0, under
// mutter and on a display where no window manager takes the key.
//
// mutter drops and re-takes every key grab whenever the X server switches the keyboard that keys come
// from (XTest's own keyboard typing for the first time, or a second keyboard): an Alt+F4 that falls
// into that moment reaches the window instead of the manager. Each start below is fresh, so that its
// Alt+F4 is the first XTest key of the server, with Alt held a little longer each time, as a hand
// does, so that F4 comes before, during and after the manager's re-grab.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "harness/desktop.h"
#include "harness/ewmh.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using namespace std::chrono_literals;

void AltF4(e2e::XClient& x, std::chrono::milliseconds held)
{
    x.KeyDown("Alt_L");
    std::this_thread::sleep_for(held);
    x.Key("F4");
    x.KeyUp("Alt_L");
}

class FirstAltF4UnderMutter : public testing::TestWithParam<int> {};

TEST_P(FirstAltF4UnderMutter, EndsTheGameWithZero)
{
    e2e::Xvfb xvfb;
    e2e::WindowManager wm("mutter", xvfb.Display());
    e2e::Process game({VUSK_EXE}, xvfb.SdlEnvironment(wm.SessionEnvironment({{"SDL_AUDIODRIVER", "dummy"}})));
    e2e::XClient x(xvfb.Display());
    e2e::EwmhClient ewmh(xvfb.Display());
    const std::optional<e2e::WindowId> window = ewmh.FindClient("Z O D I");
    ASSERT_TRUE(window) << game.Output();
    ASSERT_TRUE(e2e::WaitUntil([&] { return ewmh.ActiveWindow() == *window && ewmh.FocusedWindow() == *window; }))
        << "the window never became active with the keyboard focus";

    AltF4(x, std::chrono::milliseconds(GetParam()));
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << "game:\n" << game.Output() << "\nmutter:\n" << wm.Log();
}

INSTANTIATE_TEST_SUITE_P(FreshStarts, FirstAltF4UnderMutter, testing::Range(2, 80, 5),
                         [](const testing::TestParamInfo<int>& p) {
                             return "AltHeld" + std::to_string(p.param) + "ms";
                         });

// Without a window manager the key reaches the window, which closes as its own close request would.
TEST(AltF4WithoutAWindowManager, EndsTheGameWithZero)
{
    e2e::Xvfb xvfb;
    e2e::Process game({VUSK_EXE}, xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "dummy"}}));
    e2e::XClient x(xvfb.Display());
    const std::optional<e2e::WindowId> window = x.FindWindow("Z O D I");
    ASSERT_TRUE(window) << game.Output();
    x.Focus(*window);

    AltF4(x, 20ms);
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
}

} // namespace
