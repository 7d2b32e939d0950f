// The real main window played from the keyboard: a key presses its cell as a click does, a move
// taken back is on screen before its bleat, and nothing is taken back once the board is solved.
#include "Dialogs.h"
#include "game_screen.h"
#include "sound_log.h"

#include <string>
#include <vector>

using namespace vcl;
using namespace game_test;

namespace {

using Calls = std::vector<SoundCall>;

constexpr int kSolution[] = {2, 3, 4, 2, 5, 4, 3, 5, 1, 3, 0, 1, 2, 0, 4, 2, 6, 4, 5, 6, 3, 5, 1, 3, 2, 1, 4, 2, 3, 4};

class Keyboard : public GameWindow {
protected:
    void SetUp() override
    {
        GameWindow::SetUp();
        ClearSounds();
    }
    static void Key(SDL_Keycode key, Uint16 mods = KMOD_NONE)
    {
        support::QueueKey(Form1->WindowID(), key, mods);
        HandleWaitingMessages();
    }
    // Cell 0-6 by its key: the top row's digit, or the keypad's.
    static void CellKey(int cell, bool keypad = false) { Key((keypad ? SDLK_KP_1 : SDLK_1) + cell); }

    // What a player could tell after a run of presses: the screen, the sounds and the window.
    struct Outcome {
        std::string board;
        Calls sounds;
        int width;
        int selected;
        bool victory;
    };
    static Outcome Now()
    {
        return {ShownBoard(), Sounds(), Form1->Width(), SelectedCell, Form1->Timer1->Enabled()};
    }
};

TEST_F(Keyboard, KeysPressTheCellsAsLeftClicksDo)
{
    // Selections, drops, moves that are refused, and the whole solution to the victory.
    std::vector<int> presses{3, 0, 3, 2, 2, 5, 1, 6, 3};
    presses.insert(presses.end(), std::begin(kSolution), std::end(kSolution));

    for (int cell : presses)
        PressCell(cell);
    const Outcome clicked = Now();
    ASSERT_EQ(clicked.board, "BBB.WWW");
    ASSERT_TRUE(clicked.victory);

    for (const bool keypad : {false, true}) {
        SCOPED_TRACE(keypad ? "keypad" : "top row");
        SetUp();
        for (int cell : presses)
            CellKey(cell, keypad);
        const Outcome typed = Now();
        EXPECT_EQ(typed.board, clicked.board);
        EXPECT_EQ(typed.sounds, clicked.sounds);
        EXPECT_EQ(typed.width, clicked.width);
        EXPECT_EQ(typed.selected, clicked.selected);
        EXPECT_EQ(typed.victory, clicked.victory);
    }
}

TEST_F(Keyboard, AMoveTakenBackIsOnScreenBeforeItsBleatAndTheRiverFollows)
{
    for (int cell : {2, 3, 4, 2})
        CellKey(cell);
    ASSERT_EQ(ShownBoard(), "WWBW.BB");
    const struct {
        SDL_Keycode key;
        Uint16 mods;
        const char* board;
        Calls sounds;
    } steps[] = {
        {SDLK_BACKSPACE, KMOD_NONE, "WW.WBBB", {{"MEE", "WW.WBBB"}, {"river", ""}}},
        {SDLK_z, KMOD_LCTRL, "WWW.BBB", {{"BEE", "WWW.BBB"}, {"river", ""}}},
        {SDLK_z, KMOD_RCTRL, "WWW.BBB", {}}, // back at the start: nothing to take back
        {SDLK_BACKSPACE, KMOD_NONE, "WWW.BBB", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(SDL_GetKeyName(step.key));
        ClearSounds();
        Key(step.key, step.mods);
        EXPECT_EQ(ShownBoard(), step.board);
        EXPECT_EQ(Sounds(), step.sounds);
        EXPECT_EQ(SelectedCell, core::kNoSelection);
    }
    EXPECT_EQ(Form1->Width(), 770);
}

TEST_F(Keyboard, NothingIsTakenBackDuringOrAfterTheVictoryUntilANewGame)
{
    for (int cell : kSolution)
        CellKey(cell);
    ASSERT_TRUE(Form1->Timer1->Enabled());
    ClearSounds();
    auto tryToTakeBack = [] {
        Key(SDLK_BACKSPACE);
        Key(SDLK_z, KMOD_LCTRL);
    };

    tryToTakeBack(); // blinking
    for (int tick = 0; tick < 9; ++tick)
        Form1->Timer1Timer(Form1->Timer1);
    ASSERT_TRUE(Form1->Timer2->Enabled());
    tryToTakeBack(); // scattering
    for (int tick = 0; tick < 146 && Form1->Timer2->Enabled(); ++tick)
        Form1->Timer2Timer(Form1->Timer2);
    ASSERT_FALSE(Form1->Timer2->Enabled());
    tryToTakeBack(); // over
    for (int i = 0; i < core::kCellCount; ++i)
        EXPECT_EQ(Cells[i]->GetKind(), i < 3 ? core::ckBlack : i > 3 ? core::ckWhite : core::ckFree) << i;
    EXPECT_TRUE(Sounds().empty());

    Key(SDLK_n, KMOD_LCTRL);
    ASSERT_EQ(ShownBoard(), "WWW.BBB");
    tryToTakeBack();
    EXPECT_TRUE(Sounds().empty()) << "a new game starts with nothing to take back";
    CellKey(2);
    CellKey(3);
    ClearSounds();
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(ShownBoard(), "WWW.BBB");
    EXPECT_EQ(Sounds(), (Calls{{"BEE", "WWW.BBB"}, {"river", ""}}));
}

TEST_F(Keyboard, KeysTypedWhileABoxIsOpenGoToTheBox)
{
    bool boxUp = false;
    TTimer typist(nullptr);
    typist.SetInterval(50);
    typist.OnTimer = [&](TObject*) {
        typist.SetEnabled(false);
        if (Application->ModalForms().empty())
            return;
        boxUp = true;
        const Uint32 box = Application->ModalForms().back()->WindowID();
        // A move and the desktop's keys at the game's window, and at the box; Enter closes the box.
        for (const Uint32 window : {Form1->WindowID(), box}) {
            support::QueueKey(window, SDLK_3);
            support::QueueKey(window, SDLK_4);
            support::QueueKey(window, SDLK_n, KMOD_LCTRL);
            support::QueueKey(window, SDLK_q, KMOD_LCTRL);
        }
        support::QueueKey(box, SDLK_RETURN);
    };
    typist.SetEnabled(true);
    ShowMessage("Sheep counted.");
    HandleWaitingMessages();

    ASSERT_TRUE(boxUp);
    EXPECT_EQ(ShownBoard(), "WWW.BBB");
    EXPECT_EQ(Form1->Width(), kFullWidthPx) << "a key pressed a cell under the box";
    EXPECT_TRUE(Sounds().empty());
    EXPECT_FALSE(Application->Terminated());
    // Once the box is gone the keys reach the game again.
    CellKey(2);
    CellKey(3);
    EXPECT_EQ(ShownBoard(), "WW.WBBB");
}

} // namespace
