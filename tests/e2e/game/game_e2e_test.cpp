// The real vusk under Xvfb, played with real X clicks: narrowing, New Game, Exit, the whole solution
// and the victory as the screen shows them.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "board_pictures.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using e2e::Button;
using namespace game_e2e;
using namespace std::chrono_literals;

constexpr e2e::Size kFullClient{940, 465};
constexpr e2e::Size kNarrowClient{764, 465};
constexpr e2e::RGB kHotButtonFace{236, 235, 230};  // a button's face under the pointer
constexpr e2e::RGB kButtonFace{212, 208, 200};
// Layout points.
constexpr e2e::Point kExitButton{184 + 37, 408 + 12};
constexpr e2e::Point kNewGameButton{528 + 37, 408 + 12};
constexpr e2e::Point kNewGameFace{528 + 4, 408 + 4};

const char* ButtonName(Button b) {
    return b == Button::Left ? "left" : b == Button::Middle ? "middle" : "right";
}

// A fresh server with the game up and its first board on screen.
class Game : public ::testing::Test {
protected:
    void SetUp() override {
        const std::optional<e2e::WindowId> found = x.FindWindow("Z O D I");
        ASSERT_TRUE(found) << game.Output();
        window = *found;
        ASSERT_TRUE(WaitForBoard("WWW.BBB")) << "the first board never showed";
    }

    e2e::Image Shot() { return x.Screenshot(window); }
    std::string Board() { return ShownBoard(Shot()); }
    bool WaitForBoard(const std::string& board) {
        return e2e::WaitUntil([&] { return Board() == board; });
    }
    void Press(int layoutX, int layoutY, Button button = Button::Left) {
        x.Click(window, layoutX + kInsetPx, layoutY + kInsetPx, button);
    }
    void PressCell(int cell, Button button = Button::Left) { Press(106 * cell + 53, 210, button); }
    void PressAt(e2e::Point p) { Press(p.x, p.y); }
    bool WaitForClient(e2e::Size size) {
        return e2e::WaitUntil([&] { return x.ClientSize(window) == size; });
    }
    // Exit ends the process with the exit code of success.
    void ExitByButton() {
        PressAt(kExitButton);
        EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
    }

    e2e::Xvfb xvfb;
    // The dummy driver: the bleat still holds the game for its length, and nothing needs a device.
    e2e::Process game{{VUSK_EXE}, xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "dummy"}})};
    e2e::XClient x{xvfb.Display()};
    e2e::WindowId window = 0;
};

class NarrowingGame : public Game, public ::testing::WithParamInterface<Button> {};

TEST_P(NarrowingGame, OnlyAPressOnASpriteNarrowsTheWindow) {
    const Button button = GetParam();
    EXPECT_EQ(x.ClientSize(window), kFullClient);
    const e2e::Point elsewhere[] = {{400, 40}, {400, 300}, {835, 41}, {848, 440}, {930, 395}};
    for (const e2e::Point& p : elsewhere) {
        Press(p.x, p.y, button);
    }
    // The pointer over New Game lights it up only after the presses before it were handled.
    x.Move(window, kNewGameFace.x + kInsetPx, kNewGameFace.y + kInsetPx);
    ASSERT_TRUE(x.WaitForPixel(window, kNewGameFace.x + kInsetPx, kNewGameFace.y + kInsetPx, kHotButtonFace));
    EXPECT_EQ(x.ClientSize(window), kFullClient) << "a press beside the sprites narrowed the window";

    PressCell(5, button);
    EXPECT_TRUE(WaitForClient(kNarrowClient));
    EXPECT_EQ(Board(), "WWW.BBB");
}

INSTANTIATE_TEST_SUITE_P(AnyButton, NarrowingGame, ::testing::Values(Button::Left, Button::Middle, Button::Right),
                         [](const auto& param_info) { return std::string(ButtonName(param_info.param)); });

TEST_F(Game, NewGamePutsTheFirstBoardBackAndTheWindowStaysNarrow) {
    PressCell(2);
    ASSERT_TRUE(WaitForClient(kNarrowClient));  // before any screenshot: a shrinking window cannot be read
    PressCell(3);
    ASSERT_TRUE(WaitForBoard("WW.WBBB"));
    PressCell(4);
    PressCell(2);
    ASSERT_TRUE(WaitForBoard("WWBW.BB"));
    PressAt(kNewGameButton);
    EXPECT_TRUE(WaitForBoard("WWW.BBB"));
    EXPECT_EQ(x.ClientSize(window), kNarrowClient);
    ExitByButton();
}

// Space held on a button, then the focus goes elsewhere before the release: nothing clicks and no
// button stays drawn pressed. Twice with Tab (the second release lands on Exit, which a press left
// pending would click, ending the game), then with another window taking the keyboard.
TEST_F(Game, ASpacePressThatLosesTheFocusClicksNothing) {
    constexpr e2e::Point kExitEdge{184 + 1, 408 + 1}, kNewGameEdge{528 + 1, 408 + 1};
    constexpr e2e::RGB kSunkEdge{128, 128, 128};
    // Input is handled in order: once New Game lights up under the pointer, all before it was.
    // (Between its edge and its focus ring, which the focus may put around it.)
    constexpr e2e::Point kNewGameSide{528 + 3, 408 + 12};
    auto handled = [&] {
        x.Move(window, 300 + kInsetPx, 60 + kInsetPx);
        if (!x.WaitForPixel(window, kNewGameSide.x + kInsetPx, kNewGameSide.y + kInsetPx, kButtonFace))
            return false;
        x.Move(window, kNewGameSide.x + kInsetPx, kNewGameSide.y + kInsetPx);
        return x.WaitForPixel(window, kNewGameSide.x + kInsetPx, kNewGameSide.y + kInsetPx, kHotButtonFace);
    };
    x.Focus(window);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        x.KeyDown("space");
        x.Key("Tab");
        x.KeyUp("space");
        ASSERT_TRUE(handled());
    }
    x.KeyDown("space");
    x.Focus(x.Root());
    x.KeyUp("space");
    ASSERT_TRUE(handled());
    x.Focus(window);
    ASSERT_TRUE(handled());

    EXPECT_TRUE(game.Running()) << "a button clicked: " << game.Output();
    const e2e::Image shot = Shot();
    for (const e2e::Point& edge : {kExitEdge, kNewGameEdge})
        EXPECT_NE(shot.At(edge.x + kInsetPx, edge.y + kInsetPx), kSunkEdge) << "a button is drawn pressed";
    EXPECT_EQ(ShownBoard(shot), "WWW.BBB");
    EXPECT_EQ(x.ClientSize(window), kFullClient);
    ExitByButton();
}

// Pixels of exactly `colour` where the headline stands and where the second line stands.
int HeadlinePixels(const e2e::Image& shot, e2e::RGB colour) { return CountColour(shot, 0, 0, 765, 76, colour); }
int SecondLinePixels(const e2e::Image& shot) { return CountColour(shot, 0, 330, 765, 70, kYellow); }

TEST_F(Game, TheSolutionByMouseAndTheVictoryOnScreen) {
    const e2e::Image first = Shot();
    ASSERT_EQ(HeadlinePixels(first, kRed) + HeadlinePixels(first, kYellow) + SecondLinePixels(first), 0);
    ASSERT_EQ(ShepherdMisses(first, false), 0);

    for (const Move& move : kSolution) {
        SCOPED_TRACE("move " + std::to_string(move.from) + " to " + std::to_string(move.to));
        PressCell(move.from);
        // The first press narrows the window, and for good; a shrinking window cannot be read.
        ASSERT_TRUE(WaitForClient(kNarrowClient));
        PressCell(move.to);
        ASSERT_TRUE(WaitForBoard(move.board)) << "shown: " << Board();
    }

    // The headline shows red first, then yellow.
    e2e::Image shot;
    ASSERT_TRUE(e2e::WaitUntil([&] {
        shot = Shot();
        return HeadlinePixels(shot, kRed) + HeadlinePixels(shot, kYellow) > 0;
    }));
    EXPECT_GT(HeadlinePixels(shot, kRed), 0);
    EXPECT_EQ(HeadlinePixels(shot, kYellow), 0);
    EXPECT_TRUE(e2e::WaitUntil([&] {
        shot = Shot();
        return HeadlinePixels(shot, kYellow) > 0 && HeadlinePixels(shot, kRed) == 0;
    }));
    // Then the second line and the shepherd, his white ground not drawn.
    EXPECT_TRUE(e2e::WaitUntil([&] {
        shot = Shot();
        return SecondLinePixels(shot) > 0 && ShepherdMisses(shot, true) == 0;
    })) << "shepherd pixels amiss: " << ShepherdMisses(shot, true);

    // At the end the six sheep stand where the scatter leaves them (the higher cell drawn on top).
    const std::array<Placed, 7> last{{{kBlack, 36, 100}, {kBlack, 58, 225}, {kBlack, 67, 0}, {kFree, 318, 150},
                                      {kWhite, 460, 0}, {kWhite, 578, 300}, {kWhite, 588, 100}}};
    auto misses = [&](const e2e::Image& s) {
        int total = 0;
        for (std::size_t i = 0; i < last.size(); ++i) {
            total += FigureMisses(s, last[i], {last.begin() + static_cast<std::ptrdiff_t>(i) + 1, last.end()});
        }
        return total;
    };
    EXPECT_TRUE(e2e::WaitUntil([&] { shot = Shot(); return misses(shot) == 0; }, 60s))
        << "figure pixels amiss: " << misses(shot);
    EXPECT_GT(HeadlinePixels(shot, kRed), 0);
    EXPECT_EQ(HeadlinePixels(shot, kYellow), 0);
    EXPECT_GT(SecondLinePixels(shot), 0);
    EXPECT_EQ(ShepherdMisses(shot, true), 0);
    ExitByButton();
}

}  // namespace
