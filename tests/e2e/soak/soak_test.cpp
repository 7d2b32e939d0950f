// A soak of the sanitizer build: minutes of random real X clicks, drags, double clicks and keys (the
// buttons', the cells', taking back, new games) on the real game, which must stay up with a board of
// three white, three black and one free cell, and close cleanly. The seed is printed; VUSK_SOAK_SEED
// replays a run, VUSK_SOAK_SECONDS sets its length (120 by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "board_pictures.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using namespace game_e2e;
using namespace std::chrono_literals;

// Layout boxes of the two buttons. Exit is never pressed: it would end the run.
constexpr int kButtonTopPx = 408, kButtonHeightPx = 25, kButtonWidthPx = 75;
constexpr int kExitLeftPx = 184, kNewGameLeftPx = 528;
constexpr int kFullWidthPx = 940, kHeightPx = 465;
constexpr int kMarginPx = 3;

std::uint64_t Seed()
{
    if (const char* given = std::getenv("VUSK_SOAK_SEED"))
        return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

int Seconds()
{
    const char* given = std::getenv("VUSK_SOAK_SECONDS");
    return given != nullptr ? std::max(1, std::atoi(given)) : 120;
}

bool OnExit(int x, int y)
{
    return x >= kExitLeftPx - kMarginPx && x < kExitLeftPx + kButtonWidthPx + kMarginPx &&
           y >= kButtonTopPx - kMarginPx && y < kButtonTopPx + kButtonHeightPx + kMarginPx;
}

bool OnNewGame(int x, int y)
{
    return x >= kNewGameLeftPx && x < kNewGameLeftPx + kButtonWidthPx && y >= kButtonTopPx &&
           y < kButtonTopPx + kButtonHeightPx;
}

class Player {
public:
    Player(e2e::XClient& x, e2e::WindowId window, std::uint64_t seed) : x_(x), window_(window), random_(seed) {}

    void Act()
    {
        const int roll = Pick(0, 99);
        if (roll < 50)
            Click(RandomPoint(), RandomButton());
        else if (roll < 58)
            Drag();
        else if (roll < 63)
            DoubleClick();
        else if (roll < 68)
            x_.Move(window_, Pick(0, kFullWidthPx - 1) + kInsetPx, Pick(0, kHeightPx - 1) + kInsetPx);
        else
            Keys();
        // At the pace of a quick hand, now and then a pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(Pick(0, 9) == 0 ? Pick(100, 400) : Pick(5, 40)));
    }

private:
    int Pick(int least, int most) { return std::uniform_int_distribution<int>(least, most)(random_); }

    e2e::Point RandomPoint()
    {
        for (;;) {
            // Half of the presses on the row of cells, where the game reacts most.
            const e2e::Point p = Pick(0, 1) == 0 ? e2e::Point{Pick(0, 7 * 106 - 1), Pick(150, 269)}
                                                 : e2e::Point{Pick(0, kFullWidthPx - 1), Pick(0, kHeightPx - 1)};
            if (!OnExit(p.x, p.y))
                return p;
        }
    }

    e2e::Button RandomButton()
    {
        const int roll = Pick(0, 9);
        return roll < 7 ? e2e::Button::Left : roll < 9 ? e2e::Button::Right : e2e::Button::Middle;
    }

    void Click(e2e::Point p, e2e::Button button)
    {
        x_.Click(window_, p.x + kInsetPx, p.y + kInsetPx, button);
        if (button == e2e::Button::Left && OnNewGame(p.x, p.y))
            focusOnExit_ = false; // a left press on a button gives it the focus
    }

    void Drag()
    {
        const e2e::Point from = RandomPoint(), to = RandomPoint();
        x_.Press(window_, from.x + kInsetPx, from.y + kInsetPx);
        x_.Move(window_, (from.x + to.x) / 2 + kInsetPx, (from.y + to.y) / 2 + kInsetPx);
        x_.Release(window_, to.x + kInsetPx, to.y + kInsetPx);
        if (OnNewGame(from.x, from.y))
            focusOnExit_ = false;
    }

    void DoubleClick()
    {
        const int cell = Pick(0, 6);
        Click({106 * cell + Pick(5, 100), Pick(155, 265)}, e2e::Button::Left);
        Click({106 * cell + Pick(5, 100), Pick(155, 265)}, e2e::Button::Left);
    }

    void Tab()
    {
        x_.Key("Tab");
        focusOnExit_ = !focusOnExit_;
    }

    void Keys()
    {
        switch (Pick(0, 12)) {
        case 0:
            Tab();
            break;
        case 1:
            x_.KeyCombo({"Shift_L", "Tab"});
            focusOnExit_ = !focusOnExit_;
            break;
        case 2:
        case 3: // Space or Enter on New Game, never on Exit
            if (focusOnExit_)
                Tab();
            x_.Key(Pick(0, 1) == 0 ? "space" : "Return");
            break;
        case 4:
            x_.KeyCombo({"Alt_L", "r"});
            break;
        case 5: // Space held over Tab: the press is abandoned, nothing clicks
            x_.KeyCombo({"space", "Tab"});
            focusOnExit_ = !focusOnExit_;
            break;
        case 6:
            x_.Key("Escape");
            break;
        case 7: { // a cell, on the top row or the keypad
            const std::string digit = std::to_string(Pick(1, 7));
            x_.Key(Pick(0, 1) == 0 ? digit : "KP_" + digit);
            break;
        }
        case 8: // a move taken back
            if (Pick(0, 1) == 0)
                x_.Key("BackSpace");
            else
                x_.KeyCombo({"Control_L", "z"});
            break;
        case 9:
            x_.KeyCombo({"Control_L", "n"});
            break;
        case 10: { // keys with Alt press no button, Exit included
            const char* keys[] = {"space", "Return", "3", "KP_4", "BackSpace"};
            x_.KeyCombo({"Alt_L", keys[Pick(0, 4)]});
            break;
        }
        default: {
            const std::string letter(1, static_cast<char>('a' + Pick(0, 25)));
            if (Pick(0, 1) == 0)
                x_.Key(letter);
            else
                x_.KeyCombo({"Alt_L", letter == "r" ? "q" : letter});
            break;
        }
        }
    }

    e2e::XClient& x_;
    e2e::WindowId window_;
    std::mt19937_64 random_;
    bool focusOnExit_ = true; // Exit is first in tab order
};

int Count(const std::string& board, char kind)
{
    return static_cast<int>(std::count(board.begin(), board.end(), kind));
}

TEST(Soak, RandomInputLeavesTheGameUpWithAWholeBoard)
{
    const std::uint64_t seed = Seed();
    const int seconds = Seconds();
    std::cout << "soak seed " << seed << " for " << seconds << " s (replay: VUSK_SOAK_SEED=" << seed << ")"
              << std::endl;
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));

    e2e::Xvfb xvfb;
    e2e::Process game({VUSK_EXE}, xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "dummy"},
                                                       {"ASAN_OPTIONS", "detect_leaks=1"},
                                                       {"LSAN_OPTIONS", LSAN_OPTIONS}}));
    e2e::XClient x(xvfb.Display());
    const std::optional<e2e::WindowId> window = x.FindWindow("Z O D I", 60s);
    ASSERT_TRUE(window) << game.Output();
    ASSERT_TRUE(e2e::WaitUntil([&] { return ShownBoard(x.Screenshot(*window)) == "WWW.BBB"; }, 60s));
    x.Focus(*window);

    Player player(x, *window, seed);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long actions = 0;
    while (std::chrono::steady_clock::now() < until) {
        player.Act();
        if (++actions % 50 == 0) {
            ASSERT_TRUE(game.Running()) << "ended after " << actions << " actions:\n" << game.Output();
        }
    }
    std::cout << actions << " actions" << std::endl;
    ASSERT_TRUE(game.Running()) << game.Output();

    // Once the input queued during bleats is handled, the board is whole: three of each and one
    // free cell. A victory reached by chance leaves its sheep scattered; New Game brings them home.
    std::string board;
    const bool whole = e2e::WaitUntil([&] {
        board = ShownBoard(x.Screenshot(*window));
        return Count(board, 'W') == 3 && Count(board, 'B') == 3 && Count(board, '.') == 1;
    }, 60s);
    std::cout << "board at the end: " << board << std::endl;
    if (!whole) {
        const e2e::Image shot = x.Screenshot(*window);
        ASSERT_GT(CountColour(shot, 0, 0, 765, 76, kRed), 0) << "no victory, and the board shows " << board;
        x.Click(*window, kNewGameLeftPx + 37 + kInsetPx, kButtonTopPx + 12 + kInsetPx);
        EXPECT_TRUE(e2e::WaitUntil([&] { return ShownBoard(x.Screenshot(*window)) == "WWW.BBB"; }));
    }
    EXPECT_TRUE(game.Running()) << game.Output();

    // Closing ends it cleanly: the sanitizers report nothing, leaks included.
    x.Close(*window);
    EXPECT_EQ(game.WaitExit(60s), 0) << game.Output();
}

} // namespace
