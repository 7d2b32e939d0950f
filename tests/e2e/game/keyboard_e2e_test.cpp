// The real vusk played from the keyboard under Xvfb with real X key events: cells by 1-7, moves taken
// back, the desktop's keys against the buttons, a held key, and keys with Alt; judged by the board
// read from the screen and the sounds recorded by SDL's disk driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "audio_match.h"
#include "board_pictures.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"
#include "tool_run.h"

namespace {

using namespace game_e2e;
using namespace std::chrono_literals;

constexpr e2e::Size kFullClient{940, 465};
constexpr e2e::Size kNarrowClient{764, 465};
constexpr e2e::RGB kHotButtonFace{236, 235, 230};
constexpr e2e::RGB kButtonFace{212, 208, 200};
constexpr e2e::RGB kSunkEdge{128, 128, 128};
// Layout boxes of the two buttons, and a point between New Game's edge and its focus ring.
constexpr e2e::Point kExitButton{184, 408}, kNewGameButton{528, 408};
constexpr e2e::Size kButtonSize{75, 25};
constexpr e2e::Point kNewGameSide{528 + 3, 408 + 12};

const audio::Pcm& Source(const std::string& file)
{
    return audio::LoadWavOnce(std::string(VUSK_SOUNDS_DIR) + "/" + file);
}

std::string FreshAudioPath()
{
    static int count = 0;
    const std::string name = "vusk-keyboard-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".raw";
    return (std::filesystem::temp_directory_path() / name).string();
}

// The keys of a cell: the top row's digit or the keypad's.
std::string TopRow(int cell) { return std::to_string(cell + 1); }
std::string Keypad(int cell) { return "KP_" + std::to_string(cell + 1); }

// The game on its own X server with the keyboard on its window and its sound going to a file.
class KeyboardGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<e2e::WindowId> found = x.FindWindow("Z O D I");
        ASSERT_TRUE(found) << game.Output();
        window = *found;
        ASSERT_TRUE(e2e::WaitUntil([&] { return Board() == "WWW.BBB"; })) << "the first board never showed";
        x.Focus(window);
        ASSERT_TRUE(Handled());
    }
    void TearDown() override { std::filesystem::remove(audioPath); }

    e2e::Image Shot() { return x.Screenshot(window); }
    std::string Board() { return ShownBoard(Shot()); }
    bool WaitForBoard(const std::string& board)
    {
        return e2e::WaitUntil([&] { return Board() == board; });
    }

    // Presses keys together and lets them go in reverse: "Control_L+z", "KP_4", "Alt_L+Return".
    void Type(const std::string& combo)
    {
        std::vector<std::string> keys;
        std::istringstream parts(combo);
        for (std::string key; std::getline(parts, key, '+');)
            keys.push_back(key);
        for (const std::string& key : keys)
            x.KeyDown(key);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            x.KeyUp(*it);
    }

    // True once the game has handled all input sent so far: it handles input in order, so when New
    // Game lights up under the pointer, everything before has been handled, each bleat played out.
    // False also when the window went away.
    bool Handled()
    {
        try {
            x.Move(window, 300 + kInsetPx, 60 + kInsetPx);
            if (!x.WaitForPixel(window, kNewGameSide.x + kInsetPx, kNewGameSide.y + kInsetPx, kButtonFace))
                return false;
            x.Move(window, kNewGameSide.x + kInsetPx, kNewGameSide.y + kInsetPx);
            const bool lit =
                x.WaitForPixel(window, kNewGameSide.x + kInsetPx, kNewGameSide.y + kInsetPx, kHotButtonFace);
            x.Move(window, 300 + kInsetPx, 60 + kInsetPx);
            return lit && x.WaitForPixel(window, kNewGameSide.x + kInsetPx, kNewGameSide.y + kInsetPx, kButtonFace);
        } catch (const std::runtime_error&) {
            return false;
        }
    }

    // Waits until the game has handled everything sent so far, then lets the river run a little, so
    // that each bleat stands apart in the recording.
    void Settle()
    {
        ASSERT_TRUE(Handled()) << "the game took no input: " << game.Output();
        const std::size_t target = audio::RawFrames(audioPath) + audio::kRateHz / 4;
        ASSERT_TRUE(e2e::WaitUntil([&] { return audio::RawFrames(audioPath) >= target; })) << "the sound stalled";
    }
    // Types one combination and settles.
    void Play(const std::string& combo)
    {
        SCOPED_TRACE(combo);
        Type(combo);
        Settle();
    }

    // What the recording holds so far, as "river bee river".
    std::string Heard()
    {
        const std::vector<audio::Segment> heard =
            audio::Segments(audio::ReadRaw(audioPath), 0,
                            {{"river", &Source("river.wav"), true},
                             {"bee", &Source("bee.wav"), false},
                             {"mee", &Source("mee.wav"), false}});
        std::string names;
        for (const std::string& name : audio::Names(heard))
            names += (names.empty() ? "" : " ") + name;
        return names;
    }

    // Plays kSolution from move `first` on with keys alone, the top row and the keypad by turns.
    void PlaySolution(std::size_t first)
    {
        for (std::size_t i = first; i < std::size(kSolution); ++i) {
            const Move& move = kSolution[i];
            SCOPED_TRACE("move " + std::to_string(move.from) + " to " + std::to_string(move.to));
            ASSERT_NO_FATAL_FAILURE(Play(i % 2 == 0 ? TopRow(move.from) : Keypad(move.from)));
            ASSERT_NO_FATAL_FAILURE(Play(i % 2 == 0 ? TopRow(move.to) : Keypad(move.to)));
            ASSERT_TRUE(WaitForBoard(move.board)) << "shown: " << Board();
        }
    }

    // Pixels of a button's box, to tell whether its look changed.
    e2e::Image ButtonLook(const e2e::Image& shot, e2e::Point at)
    {
        e2e::Image look;
        look.width = kButtonSize.width;
        look.height = kButtonSize.height;
        for (int y = 0; y < kButtonSize.height; ++y)
            for (int col = 0; col < kButtonSize.width; ++col)
                look.pixels.push_back(shot.At(at.x + kInsetPx + col, at.y + kInsetPx + y));
        return look;
    }
    static bool SameLook(const e2e::Image& a, const e2e::Image& b) { return a.pixels == b.pixels; }
    bool AButtonIsSunk(const e2e::Image& shot)
    {
        return shot.At(kExitButton.x + 1 + kInsetPx, kExitButton.y + 1 + kInsetPx) == kSunkEdge ||
               shot.At(kNewGameButton.x + 1 + kInsetPx, kNewGameButton.y + 1 + kInsetPx) == kSunkEdge;
    }

    const std::string audioPath = FreshAudioPath();
    e2e::Xvfb xvfb;
    e2e::Process game{{VUSK_EXE},
                      xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audioPath}})};
    e2e::XClient x{xvfb.Display()};
    e2e::WindowId window = 0;
};

// ---- Key sequences against the board and the sounds

struct KeyCase {
    const char* name;
    std::vector<std::string> keys;
    const char* board;
    bool narrowed; // a press on a cell narrows the window; a key that presses nothing leaves it wide
    const char* heard;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeySequence : public KeyboardGame, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeySequence, ShowsTheBoardAndPlaysTheSounds)
{
    const KeyCase& c = GetParam();
    for (const std::string& key : c.keys)
        ASSERT_NO_FATAL_FAILURE(Play(key));
    const e2e::Size client = c.narrowed ? kNarrowClient : kFullClient;
    ASSERT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(window) == client; })) << x.ClientSize(window);
    EXPECT_EQ(Board(), c.board);
    EXPECT_EQ(Heard(), c.heard);
    EXPECT_TRUE(game.Running()) << game.Output();
}

const KeyCase kKeyCases[] = {
    {"TopRowMovesASheep", {"3", "4"}, "WW.WBBB", true, "river bee river"},
    {"KeypadMovesASheep", {"KP_6", "KP_4"}, "WWWBB.B", true, "river mee river"},
    {"TopRowAndKeypadMix", {"KP_3", "4", "5", "KP_3"}, "WWBW.BB", true, "river bee river mee river"},
    {"ShiftedDigitsStillPressCells", {"Shift_L+3", "Shift_L+4"}, "WW.WBBB", true, "river bee river"},
    {"OtherDigitsPressNothing", {"8", "9", "0", "KP_8", "KP_9", "KP_0"}, "WWW.BBB", false, "river"},
    {"DigitsWithAltOrCtrlPressNothing",
     {"Alt_L+3", "Alt_L+4", "Alt_L+KP_5", "Alt_L+KP_3", "Control_L+3", "Control_L+4", "Control_L+KP_3"},
     "WWW.BBB", false, "river"},
    {"NothingToTakeBackBeforeAnyMove", {"Control_L+z", "BackSpace"}, "WWW.BBB", false, "river"},
    {"BackSpaceAndCtrlZWalkBackToTheStart",
     {"3", "4", "5", "3", "BackSpace", "Control_L+z", "Control_L+z", "BackSpace"}, "WWW.BBB", true,
     "river bee river mee river mee river bee river"},
    {"NothingToTakeBackAfterCtrlN", {"3", "4", "Control_L+n", "Control_L+z", "BackSpace"}, "WWW.BBB", true,
     "river bee river"},
    {"NothingToTakeBackAfterAltR", {"3", "4", "Alt_L+r", "Control_L+z", "BackSpace"}, "WWW.BBB", true,
     "river bee river"},
    // Key 2's white sheep selected, then the move taken back: key 4's cell is free again, and a
    // selection left standing would jump that sheep onto it.
    {"TakingBackDropsTheSelection", {"3", "4", "2", "BackSpace", "4"}, "WWW.BBB", true,
     "river bee river bee river"},
    {"NothingToTakeBackKeepsTheSelection", {"3", "Control_L+z", "4"}, "WW.WBBB", true, "river bee river"},
    {"CtrlWithShiftOrAltTakesNothingBack", {"3", "4", "Control_L+Shift_L+z", "Control_L+Alt_L+z", "Alt_L+BackSpace"},
     "WW.WBBB", true, "river bee river"},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeySequence, ::testing::ValuesIn(kKeyCases),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Whole games

// The sounds of the moves of kSolution from `first` on, as Heard() names them.
std::string SolutionSounds(std::size_t first)
{
    std::string heard;
    for (std::size_t i = first; i < std::size(kSolution); ++i)
        heard += kSolution[i].board[kSolution[i].to] == 'B' ? " mee river" : " bee river";
    return heard;
}

int HeadlinePixels(const e2e::Image& shot, e2e::RGB colour) { return CountColour(shot, 0, 0, 765, 76, colour); }
int SecondLinePixels(const e2e::Image& shot) { return CountColour(shot, 0, 330, 765, 70, kYellow); }

// The six sheep where the scatter leaves them (the higher cell drawn on top).
int ScatterEndMisses(const e2e::Image& shot)
{
    const std::array<Placed, 7> last{{{kBlack, 36, 100}, {kBlack, 58, 225}, {kBlack, 67, 0}, {kFree, 318, 150},
                                      {kWhite, 460, 0}, {kWhite, 578, 300}, {kWhite, 588, 100}}};
    int total = 0;
    for (std::size_t i = 0; i < last.size(); ++i)
        total += FigureMisses(shot, last[i], {last.begin() + static_cast<std::ptrdiff_t>(i) + 1, last.end()});
    return total;
}


TEST_F(KeyboardGame, AWholeGameWonWithKeysAloneAndNothingTakenBackDuringOrAfterTheVictory)
{
    ASSERT_NO_FATAL_FAILURE(PlaySolution(0));

    // During the blinking: the sheep still stand on their cells.
    e2e::Image shot;
    ASSERT_TRUE(e2e::WaitUntil([&] {
        shot = Shot();
        return HeadlinePixels(shot, kRed) + HeadlinePixels(shot, kYellow) > 0;
    }));
    ASSERT_EQ(SecondLinePixels(shot), 0) << "the blinking was over before the keys could be tried";
    Play("Control_L+z");
    Play("BackSpace");
    EXPECT_EQ(Board(), "BBB.WWW");

    // During the scatter: the second line and the shepherd are up, the sheep on their way.
    ASSERT_TRUE(e2e::WaitUntil([&] { shot = Shot(); return SecondLinePixels(shot) > 0; }));
    ASSERT_NE(ScatterEndMisses(shot), 0) << "the scatter was over before the keys could be tried";
    Play("Control_L+z");
    Play("BackSpace");

    // Every sheep ends where the scatter of the solved board leaves it: no cell changed its kind.
    EXPECT_TRUE(e2e::WaitUntil([&] { shot = Shot(); return ScatterEndMisses(shot) == 0; }, 60s))
        << "figure pixels amiss: " << ScatterEndMisses(shot);
    Play("Control_L+z");
    Play("BackSpace");
    shot = Shot();
    EXPECT_EQ(ScatterEndMisses(shot), 0);
    EXPECT_GT(HeadlinePixels(shot, kRed), 0);
    EXPECT_GT(SecondLinePixels(shot), 0);
    EXPECT_EQ(ShepherdMisses(shot, true), 0);
    EXPECT_EQ(Heard(), "river" + SolutionSounds(0)) << "a key took something back";

    Type("Control_L+q");
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
}

TEST_F(KeyboardGame, ADeadEndWalkedBackAndThenWon)
{
    // Three white sheep marched onto cells 1-3: no sheep can move any more.
    for (const char* key : {"3", "4", "2", "3", "1", "2"})
        ASSERT_NO_FATAL_FAILURE(Play(key));
    ASSERT_EQ(Board(), ".WWWBBB");
    for (const char* key : {"4", "5", "6", "1"}) // selects and drops; nothing moves
        ASSERT_NO_FATAL_FAILURE(Play(key));
    ASSERT_EQ(Board(), ".WWWBBB");

    // Two moves back is the first board of the solution.
    Play("BackSpace");
    EXPECT_EQ(Board(), "W.WWBBB");
    Play("Control_L+z");
    ASSERT_EQ(Board(), kSolution[0].board);
    ASSERT_NO_FATAL_FAILURE(PlaySolution(1));
    EXPECT_TRUE(e2e::WaitUntil([&] { return HeadlinePixels(Shot(), kRed) > 0; })) << "no victory";
    EXPECT_EQ(Heard(), "river bee river bee river bee river bee river bee river" + SolutionSounds(1));
    Type("Control_L+q");
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
}

// ---- A held key

TEST_F(KeyboardGame, AHeldKeyPressesOnceThoughTheServerRepeatsIt)
{
    // Exactly one repeat while a key is held for a while, whatever the machine's pace.
    x.SetKeyRepeat(150ms, 60000ms);
    x.WatchKeys(window);
    auto hold = [&](const char* key) {
        const int before = x.KeyPressesSeen(key);
        x.KeyDown(key);
        const bool repeated = e2e::WaitUntil([&] { return x.KeyPressesSeen(key) >= before + 2; });
        x.KeyUp(key);
        ASSERT_TRUE(repeated) << "the server never repeated " << key;
        Settle();
    };

    // Held on a sheep: selected once (a second press would drop it again), so the free cell moves it.
    ASSERT_NO_FATAL_FAILURE(hold("3"));
    Play("4");
    ASSERT_EQ(Board(), "WW.WBBB");
    Play("5");
    Play("3");
    ASSERT_EQ(Board(), "WWBW.BB");
    // Held on a move back: one move only.
    ASSERT_NO_FATAL_FAILURE(hold("BackSpace"));
    EXPECT_EQ(Board(), "WW.WBBB");
    EXPECT_EQ(Heard(), "river bee river mee river mee river");
}

// ---- The desktop's keys against the buttons

struct ButtonKeyCase {
    const char* name;
    const char* keys;        // empty: the button pressed with the mouse
    e2e::Point button;       // the button the keys stand for
    bool keepsTheButtonsLook;
};

void PrintTo(const ButtonKeyCase& c, std::ostream* out) { *out << c.name; }

class ButtonKey : public KeyboardGame, public ::testing::WithParamInterface<ButtonKeyCase> {
protected:
    void Use(const ButtonKeyCase& c)
    {
        if (*c.keys != '\0')
            Type(c.keys);
        else
            x.Click(window, c.button.x + kButtonSize.width / 2 + kInsetPx, c.button.y + kButtonSize.height / 2 + kInsetPx);
    }
};

class NewGameKey : public ButtonKey {};

TEST_P(NewGameKey, StartsAgainAsRetryDoes)
{
    for (const char* key : {"3", "4", "5", "3"})
        ASSERT_NO_FATAL_FAILURE(Play(key));
    ASSERT_EQ(Board(), "WWBW.BB");
    const e2e::Image before = Shot();
    Use(GetParam());
    ASSERT_TRUE(Handled());
    ASSERT_TRUE(WaitForBoard("WWW.BBB"));
    EXPECT_EQ(x.ClientSize(window), kNarrowClient);
    const e2e::Image after = Shot();
    if (GetParam().keepsTheButtonsLook) {
        EXPECT_TRUE(SameLook(ButtonLook(after, kExitButton), ButtonLook(before, kExitButton)))
            << "Exit's look changed";
        EXPECT_TRUE(SameLook(ButtonLook(after, kNewGameButton), ButtonLook(before, kNewGameButton)))
            << "Retry's look changed";
    }
    EXPECT_FALSE(AButtonIsSunk(after));
    // A fresh game: nothing to take back.
    Play("Control_L+z");
    EXPECT_EQ(Board(), "WWW.BBB");
    EXPECT_EQ(Heard(), "river bee river mee river");
    EXPECT_TRUE(game.Running()) << game.Output();
}

INSTANTIATE_TEST_SUITE_P(Keys, NewGameKey,
                         ::testing::Values(ButtonKeyCase{"RetryClicked", "", kNewGameButton, false},
                                           ButtonKeyCase{"AltR", "Alt_L+r", kNewGameButton, true},
                                           ButtonKeyCase{"CtrlN", "Control_L+n", kNewGameButton, true}),
                         [](const auto& param) { return std::string(param.param.name); });

class ExitKey : public ButtonKey {};

TEST_P(ExitKey, QuitsAsExitDoes)
{
    Play("3");
    Play("4");
    Use(GetParam());
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
    EXPECT_EQ(Heard(), "river bee river");
    // The river was silenced before the process ended.
    const audio::Pcm out = audio::ReadRaw(audioPath);
    EXPECT_TRUE(audio::Silent(out, out.Frames() - audio::kBufferFrames, out.Frames())) << "the river played to the end";
}

INSTANTIATE_TEST_SUITE_P(Keys, ExitKey,
                         ::testing::Values(ButtonKeyCase{"ExitClicked", "", kExitButton, false},
                                           ButtonKeyCase{"CtrlQ", "Control_L+q", kExitButton, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- A Russian layout

// With the Russian layout in force the letter keys type Cyrillic; the shortcuts are the same keys.
TEST(KeyboardLayout, TheShortcutsWorkOnARussianLayout)
{
    e2e::Xvfb xvfb;
    const install::ToolResult layout =
        install::RunTool({"setxkbmap", "-display", xvfb.Display(), "-layout", "us,ru"});
    ASSERT_EQ(layout.exit_code, 0) << layout.err;
    e2e::XClient x{xvfb.Display()};
    x.LockKeyboardGroup(1);
    e2e::Process game{{VUSK_EXE}, xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "dummy"}})};
    const std::optional<e2e::WindowId> window = x.FindWindow("Z O D I");
    ASSERT_TRUE(window) << game.Output();
    auto shows = [&](const char* board) { return e2e::WaitUntil([&] { return ShownBoard(x.Screenshot(*window)) == board; }); };
    ASSERT_TRUE(shows("WWW.BBB"));
    x.Focus(*window);
    for (const char* key : {"3", "4"})
        x.Key(key);
    ASSERT_TRUE(e2e::WaitUntil([&] { return x.ClientSize(*window) == kNarrowClient; }));
    ASSERT_TRUE(shows("WW.WBBB"));
    x.KeyCombo({"Control_L", "z"});
    EXPECT_TRUE(shows("WWW.BBB")) << "Ctrl+Z";
    for (const char* key : {"3", "4"})
        x.Key(key);
    ASSERT_TRUE(shows("WW.WBBB"));
    x.KeyCombo({"Control_L", "n"});
    EXPECT_TRUE(shows("WWW.BBB")) << "Ctrl+N";
    for (const char* key : {"3", "4"})
        x.Key(key);
    ASSERT_TRUE(shows("WW.WBBB"));
    x.KeyCombo({"Alt_L", "r"});
    EXPECT_TRUE(shows("WWW.BBB")) << "Alt+R";
    x.KeyCombo({"Control_L", "q"});
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << "Ctrl+Q: " << game.Output();
}

// ---- Keys held with Alt

// Alt+Space and Alt+Enter are the desktop's: with the focus on either button they press none (Exit
// would end the game, Retry would reset the board), and Alt+R still presses Retry.
TEST_F(KeyboardGame, AltWithSpaceOrEnterPressesNoButton)
{
    Play("3");
    Play("4");
    for (const char* focused : {"< Exit", "Retry"}) {
        SCOPED_TRACE(focused);
        for (const char* combo : {"Alt_L+space", "Alt_L+Return", "Alt_L+KP_Enter", "Alt_R+space"}) {
            Type(combo);
            ASSERT_TRUE(Handled() && game.Running()) << combo << " pressed " << focused << ": " << game.Output();
            EXPECT_EQ(Board(), "WW.WBBB") << combo << " pressed " << focused;
            EXPECT_FALSE(AButtonIsSunk(Shot())) << combo;
        }
        Play("Tab");
    }
    Play("Alt_L+r");
    EXPECT_EQ(Board(), "WWW.BBB");
    EXPECT_EQ(Heard(), "river bee river");
}

} // namespace
