// The real vusk on an Xvfb desktop that asks for a scale (VUSK_SCALE, GDK_SCALE, Xft.dpi in the X
// resources): the window's size on the server, the scale lowered until the window fits the screen's
// work area, the board as the designed one enlarged, text drawn larger and sharp, and a whole
// solution won by real clicks at device coordinates.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_pictures.h"
#include "harness/desktop.h"
#include "harness/ewmh.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"
#include "scaled_view.h"

namespace {

using namespace game_e2e;
using namespace scaled_e2e;
using namespace std::chrono_literals;

constexpr int kScreenWidthPx = 3840;
constexpr int kScreenHeightPx = 2160;

// Loads X resources into the server, as a desktop session does at login.
void MergeResources(const e2e::Xvfb& xvfb, const std::string& resources) {
    e2e::Process xrdb({"sh", "-c", "printf '%s\\n' \"$1\" | xrdb -nocpp -merge", "sh", resources},
                      {{"DISPLAY", xvfb.Display()}});
    ASSERT_EQ(xrdb.WaitExit(e2e::kPatience), 0) << "xrdb (x11-xserver-utils) failed: " << xrdb.Output();
}

// A game on `xvfb` with its window found.
struct Running {
    Running(const e2e::Xvfb& xvfb, e2e::XClient& x, const e2e::Environment& env)
        : game({VUSK_EXE}, xvfb.SdlEnvironment(Concat({{"SDL_AUDIODRIVER", "dummy"}}, env))),
          window(x.FindWindow("Z O D I")) {}
    static e2e::Environment Concat(e2e::Environment a, const e2e::Environment& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    e2e::Process game;
    std::optional<e2e::WindowId> window;
};

// ---- How the desktop asks, and what size the window takes

struct Wish {
    const char* name;
    e2e::Environment env;
    const char* resources;  // X resources merged before the start, or empty
    e2e::Size client;
    bool warns;  // a one-line complaint about VUSK_SCALE
};

class DesktopWish : public ::testing::TestWithParam<Wish> {};

TEST_P(DesktopWish, GivesTheWindowItsSize) {
    const Wish& wish = GetParam();
    e2e::Xvfb xvfb(kScreenWidthPx, kScreenHeightPx);
    if (*wish.resources != '\0') {
        MergeResources(xvfb, wish.resources);
    }
    e2e::XClient x(xvfb.Display());
    Running run(xvfb, x, wish.env);
    ASSERT_TRUE(run.window) << run.game.Output();
    EXPECT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(*run.window) == wish.client; }))
        << "client " << x.ClientSize(*run.window) << ", wanted " << wish.client;
    x.Close(*run.window);
    EXPECT_EQ(run.game.WaitExit(e2e::kPatience), 0) << run.game.Output();
    const std::string output = run.game.Output();
    if (wish.warns) {
        EXPECT_NE(output.find("VUSK_SCALE must be 1, 2 or 3"), std::string::npos) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << "not one line: " << output;
    } else {
        EXPECT_EQ(output, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DesktopWish,
    ::testing::Values(Wish{"VuskScale2", {{"VUSK_SCALE", "2"}}, "", {1880, 930}, false},
                      Wish{"VuskScale3", {{"VUSK_SCALE", "3"}}, "", {2820, 1395}, false},
                      Wish{"XftDpi192", {}, "Xft.dpi: 192", {1880, 930}, false},
                      Wish{"XftDpi143", {}, "Xft.dpi: 143", {940, 465}, false},
                      Wish{"GdkScale2", {{"GDK_SCALE", "2"}}, "", {1880, 930}, false},
                      Wish{"VuskScale1BeatsXftDpi", {{"VUSK_SCALE", "1"}}, "Xft.dpi: 192", {940, 465}, false},
                      Wish{"BadVuskScaleFallsBackToXftDpi", {{"VUSK_SCALE", "2x"}}, "Xft.dpi: 192", {1880, 930}, true},
                      Wish{"BadVuskScaleFallsBackTo1", {{"VUSK_SCALE", "4"}}, "", {940, 465}, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- A scale that fits the work area

struct Room {
    const char* name;
    e2e::Size screen;
    const char* manager;  // a window manager to start first, or null
    e2e::Environment env;
    const char* resources;
    e2e::Size client;
    const char* warning;  // the one line on standard error, or null for none
};

void PrintTo(const Room& room, std::ostream* out) { *out << room.name; }

class DesktopRoom : public ::testing::TestWithParam<Room> {};

// The desktop's wish is lowered until the window, with the frame its manager draws, fits the work
// area; the player's VUSK_SCALE is kept, and one line says it does not fit.
TEST_P(DesktopRoom, GivesTheLargestScaleThatFits) {
    const Room& room = GetParam();
    e2e::Xvfb xvfb(room.screen.width, room.screen.height);
    if (*room.resources != '\0') {
        MergeResources(xvfb, room.resources);
    }
    std::unique_ptr<e2e::WindowManager> wm;
    if (room.manager != nullptr) {
        wm = std::make_unique<e2e::WindowManager>(room.manager, xvfb.Display());
    }
    e2e::Environment env = wm ? wm->SessionEnvironment(room.env) : room.env;
    env.insert(env.begin(), {"SDL_AUDIODRIVER", "dummy"});
    e2e::Process game({VUSK_EXE}, xvfb.SdlEnvironment(env));
    e2e::XClient x(xvfb.Display());
    e2e::EwmhClient ewmh(xvfb.Display());
    const std::optional<e2e::WindowId> window = wm ? ewmh.FindClient("Z O D I") : x.FindWindow("Z O D I");
    ASSERT_TRUE(window) << game.Output();
    EXPECT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(*window) == room.client; }))
        << "client " << x.ClientSize(*window) << ", wanted " << room.client;
    x.Close(*window);
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
    EXPECT_EQ(game.Output(), room.warning != nullptr ? std::string(room.warning) + "\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, DesktopRoom,
    ::testing::Values(
        Room{"XftDpi144On1280x1024", {1280, 1024}, nullptr, {}, "Xft.dpi: 144", {940, 465}, nullptr},
        Room{"XftDpi288On1280x1024", {1280, 1024}, nullptr, {}, "Xft.dpi: 288", {940, 465}, nullptr},
        Room{"GdkScale2On1280x1024", {1280, 1024}, nullptr, {{"GDK_SCALE", "2"}}, "", {940, 465}, nullptr},
        Room{"XftDpi192OnFullHd", {1920, 1080}, nullptr, {}, "Xft.dpi: 192", {1880, 930}, nullptr},
        Room{"XftDpi288LoweredToTwoOnFullHd", {1920, 1080}, nullptr, {}, "Xft.dpi: 288", {1880, 930}, nullptr},
        Room{"XftDpi288On4k", {3840, 2160}, nullptr, {}, "Xft.dpi: 288", {2820, 1395}, nullptr},
        Room{"XftDpi192Exactly", {1880, 930}, nullptr, {}, "Xft.dpi: 192", {1880, 930}, nullptr},
        Room{"XftDpi192OnePixelShort", {1879, 1000}, nullptr, {}, "Xft.dpi: 192", {940, 465}, nullptr},
        // openbox draws 1 pixel a side under a 20-pixel caption (taller with a larger Xft.dpi).
        Room{"OpenboxFrameTooWide", {1881, 1000}, "openbox", {{"GDK_SCALE", "2"}}, "", {940, 465}, nullptr},
        Room{"OpenboxFrameTooTall", {1900, 950}, "openbox", {{"GDK_SCALE", "2"}}, "", {940, 465}, nullptr},
        Room{"OpenboxFrameFits", {1882, 951}, "openbox", {{"GDK_SCALE", "2"}}, "", {1880, 930}, nullptr},
        Room{"VuskScale2KeptOn1280x1024", {1280, 1024}, nullptr, {{"VUSK_SCALE", "2"}}, "", {1880, 930},
             "vusk: at VUSK_SCALE=2 the window (1880 x 930 with its frame) does not fit the work area "
             "(1280 x 1024); keeping the scale asked for"},
        Room{"VuskScale3KeptOnFullHd", {1920, 1080}, nullptr, {{"VUSK_SCALE", "3"}}, "", {2820, 1395},
             "vusk: at VUSK_SCALE=3 the window (2820 x 1395 with its frame) does not fit the work area "
             "(1920 x 1080); keeping the scale asked for"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- The game at scale 2

struct Way {
    const char* name;
    e2e::Environment env;
    const char* resources;
};

class Scale2Game : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        if (*GetParam().resources != '\0') {
            MergeResources(xvfb, GetParam().resources);
        }
        run = std::make_unique<Running>(xvfb, x, GetParam().env);
        ASSERT_TRUE(run->window) << run->game.Output();
        window = *run->window;
        ASSERT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(window) == e2e::Size{1880, 930}; }))
            << x.ClientSize(window);
        ASSERT_TRUE(WaitForBoard("WWW.BBB")) << "the first board never showed";
    }

    e2e::Image Shot() { return Designed(x.Screenshot(window), 2); }
    std::string Board() { return ShownBoard(Shot()); }
    bool WaitForBoard(const std::string& board) {
        return e2e::WaitUntil([&] { return Board() == board; });
    }
    // A press in the middle of the device pixels of a designed point.
    void Press(int layoutX, int layoutY) { x.Click(window, 2 * (layoutX + kInsetPx) + 1, 2 * (layoutY + kInsetPx) + 1); }
    void PressCell(int cell) { Press(106 * cell + 53, 210); }

    // The same game at scale 1, first board, on this server once the other has gone; it is gone
    // again when this returns.
    e2e::Image DesignedShot() {
        Running small(xvfb, x, {{"VUSK_SCALE", "1"}});
        if (!small.window) {
            ADD_FAILURE() << small.game.Output();
            return {};
        }
        e2e::Image shot;
        EXPECT_TRUE(e2e::WaitUntil([&] {
            shot = x.Screenshot(*small.window);
            return ShownBoard(shot) == "WWW.BBB";
        }));
        x.Close(*small.window);
        EXPECT_EQ(small.game.WaitExit(e2e::kPatience), 0) << small.game.Output();
        return shot;
    }

    e2e::Xvfb xvfb{kScreenWidthPx, kScreenHeightPx};
    e2e::XClient x{xvfb.Display()};
    std::unique_ptr<Running> run;
    e2e::WindowId window = 0;
};

TEST_P(Scale2Game, TheBoardIsTheDesignedOneEnlargedAndTheTextIsSharp) {
    const e2e::Image big = x.Screenshot(window);
    x.Close(window);
    ASSERT_EQ(run->game.WaitExit(e2e::kPatience), 0) << run->game.Output();
    const e2e::Image small = DesignedShot();
    ASSERT_EQ(small.width, 940);
    ExpectEnlargedWithSharperText(big, small, 2);
}

// Pixels of exactly `colour` where the headline stands and where the second line stands.
int HeadlinePixels(const e2e::Image& shot, e2e::RGB colour) { return CountColour(shot, 0, 0, 765, 76, colour); }
int SecondLinePixels(const e2e::Image& shot) { return CountColour(shot, 0, 330, 765, 70, kYellow); }

TEST_P(Scale2Game, AWholeSolutionByClicksWins) {
    const struct {
        int from, to;
        const char* board;
    } moves[] = {
        {2, 3, "WW.WBBB"}, {4, 2, "WWBW.BB"}, {5, 4, "WWBWB.B"}, {3, 5, "WWB.BWB"}, {1, 3, "W.BWBWB"},
        {0, 1, ".WBWBWB"}, {2, 0, "BW.WBWB"}, {4, 2, "BWBW.WB"}, {6, 4, "BWBWBW."}, {5, 6, "BWBWB.W"},
        {3, 5, "BWB.BWW"}, {1, 3, "B.BWBWW"}, {2, 1, "BB.WBWW"}, {4, 2, "BBBW.WW"}, {3, 4, "BBB.WWW"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE("move " + std::to_string(move.from) + " to " + std::to_string(move.to));
        PressCell(move.from);
        ASSERT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(window) == e2e::Size{2 * 764, 930}; }));
        PressCell(move.to);
        ASSERT_TRUE(WaitForBoard(move.board)) << "shown: " << Board();
    }

    e2e::Image shot;
    EXPECT_TRUE(e2e::WaitUntil([&] {
        shot = Shot();
        return HeadlinePixels(shot, kRed) > 0 && SecondLinePixels(shot) > 0 && ShepherdMisses(shot, true) == 0;
    })) << "shepherd pixels amiss: " << ShepherdMisses(shot, true);
    // The scatter ends with the six sheep where the designed window has them.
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
    Press(184 + 37, 408 + 12);  // Exit
    EXPECT_EQ(run->game.WaitExit(e2e::kPatience), 0) << run->game.Output();
}

INSTANTIATE_TEST_SUITE_P(Ways, Scale2Game,
                         ::testing::Values(Way{"VuskScale2", {{"VUSK_SCALE", "2"}}, ""},
                                           Way{"XftDpi192", {}, "Xft.dpi: 192"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
