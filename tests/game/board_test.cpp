// The playable board in the real main window: start, narrowing, presses, New Game and each move's
// order of screen and sound.
#include "game_screen.h"
#include "sound_log.h"

#include <ostream>

using namespace vcl;
using namespace game_test;

namespace {

using Calls = std::vector<SoundCall>;

SDL_Point WindowClientSize()
{
    SDL_Point size{};
    SDL_GetWindowSize(SDL_GetWindowFromID(Form1->WindowID()), &size.x, &size.y);
    return size;
}

// Pixels of a strip of the rules panel, between its text and its credit line, that do not show
// the panel's picture.
int PanelMisses()
{
    const Picture panel = ResourcePicture("PANEL");
    const int left = Form1->Image3->Left();
    int misses = 0;
    for (int y = 392; y < 420; ++y)
        for (int x = left; x < left + 160; ++x)
            misses += support::PixelAt(*Form1, x + kInsetPx, y + kInsetPx) != panel.At(x - left, y);
    return misses;
}

class Board : public GameWindow {
protected:
    void SetUp() override
    {
        GameWindow::SetUp();
        ClearSounds();
    }
    void Move(int from, int to)
    {
        PressCell(from);
        PressCell(to);
    }
};

TEST_F(Board, StartsWithTheInitialBoardInTheFullWindow)
{
    const char initial[] = "WWW.BBB";
    for (int i = 0; i < core::kCellCount; ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        EXPECT_EQ(Cells[i]->GetPos().x, 106 * i);
        EXPECT_EQ(Cells[i]->GetPos().y, 150);
        EXPECT_EQ(Cells[i]->Width(), kSpriteWidthPx);
        EXPECT_EQ(Cells[i]->Height(), kSpriteHeightPx);
        EXPECT_EQ(Cells[i]->GetKind(), core::InitialKind(i));
        EXPECT_EQ(Cells[i]->Index, i);
    }
    EXPECT_EQ(ShownBoard(), initial);
    EXPECT_EQ(Form1->Width(), 946);
    EXPECT_EQ(Form1->Height(), 496);
    EXPECT_EQ(WindowClientSize().x, 940);
    EXPECT_EQ(WindowClientSize().y, 465);
    EXPECT_EQ(PanelMisses(), 0) << "the rules panel is not on screen";
    EXPECT_EQ(SelectedCell, -1);
    EXPECT_TRUE(Form1->DoubleBuffered());
}

TEST_F(Board, OnlyAPressOnASpriteNarrowsTheWindow)
{
    struct Case {
        const char* what;
        int x, y; // layout point
        Uint8 button;
        TControl* under; // what lies there, so that the case means what it says
        bool narrows;
    };
    const Case cases[] = {
        {"the sky", 400, 40, SDL_BUTTON_LEFT, Form1->Image1, false},
        {"the meadow below the path", 400, 300, SDL_BUTTON_RIGHT, Form1->Image1, false},
        {"the rules title", 835, 41, SDL_BUTTON_LEFT, Form1->Label3, false},
        {"the rules text", 836, 200, SDL_BUTTON_LEFT, Form1->Label4, false},
        {"the credit line", 848, 440, SDL_BUTTON_MIDDLE, Form1->Label5, false},
        {"the rules panel", 930, 395, SDL_BUTTON_LEFT, Form1->Image3, false},
        {"a white sheep, left", 53, 210, SDL_BUTTON_LEFT, Cells[0], true},
        {"a black sheep, right", 583, 210, SDL_BUTTON_RIGHT, Cells[5], true},
        {"the free cell, middle", 371, 210, SDL_BUTTON_MIDDLE, Cells[3], true},
        {"the free cell, left", 371, 210, SDL_BUTTON_LEFT, Cells[3], true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form1->SetWidth(kFullWidthPx);
        SelectedCell = core::kNoSelection;
        support::Settle();
        ASSERT_EQ(Form1->ControlAt(c.x + kInsetPx, c.y + kInsetPx), c.under);
        PressAt(c.x, c.y, c.button);
        EXPECT_EQ(Form1->Width(), c.narrows ? 770 : 946);
        EXPECT_EQ(WindowClientSize().x, c.narrows ? 764 : 940);
        EXPECT_EQ(PanelMisses() == 0, !c.narrows);
        EXPECT_EQ(ShownBoard(), "WWW.BBB");
    }
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(Board, ARightOrMiddlePressKeepsTheSelection)
{
    for (Uint8 button : {Uint8{SDL_BUTTON_RIGHT}, Uint8{SDL_BUTTON_MIDDLE}}) {
        SCOPED_TRACE(button == SDL_BUTTON_RIGHT ? "right" : "middle");
        Form1->BitBtnNewGameClick(Form1->BitBtnNewGame);
        ClearSounds();
        PressCell(2);
        PressCell(5, button);
        EXPECT_EQ(Form1->Width(), 770);
        PressCell(3);
        EXPECT_EQ(ShownBoard(), "WW.WBBB");
        EXPECT_EQ(Sounds(), (Calls{{"BEE", "WW.WBBB"}, {"river", ""}}));
    }
}

TEST_F(Board, NewGameAfterMovesPutsEverythingBackAndTheWindowStaysNarrow)
{
    Move(2, 3);
    Move(4, 2);
    ASSERT_EQ(ShownBoard(), "WWBW.BB");
    // The victory's items on screen and sprites off their cells, as a victory would leave them.
    Form1->Timer1->SetEnabled(true);
    for (int tick = 0; tick < 9; ++tick)
        Form1->Timer1Timer(Form1->Timer1);
    for (int tick = 0; tick < 3; ++tick)
        Form1->Timer2Timer(Form1->Timer2);
    Form1->Repaint();
    ASSERT_GT(CountColour(0, 0, 765, 80, kRed), 0);
    ASSERT_GT(CountColour(0, 330, 765, 70, kYellow), 0);
    ASSERT_NE(Cells[5]->GetPos().y, 150);

    PressNewGame();
    EXPECT_EQ(ShownBoard(), "WWW.BBB");
    for (int i = 0; i < core::kCellCount; ++i) {
        EXPECT_EQ(Cells[i]->GetPos().x, 106 * i) << "cell " << i;
        EXPECT_EQ(Cells[i]->GetPos().y, 150) << "cell " << i;
    }
    EXPECT_EQ(CountColour(0, 0, 765, 80, kRed), 0) << "the headline still shows";
    EXPECT_EQ(CountColour(0, 330, 765, 70, kYellow), 0) << "the second line still shows";
    EXPECT_EQ(ShepherdMisses(false), 0) << "the shepherd still shows";
    EXPECT_EQ(Form1->Width(), 770);
    EXPECT_EQ(WindowClientSize().x, 764);
}

TEST_F(Board, ASelectionMadeBeforeNewGameStillStands)
{
    Move(2, 3);
    Move(4, 2);
    PressCell(2); // selects the black sheep on cell 2
    PressNewGame();
    ASSERT_EQ(ShownBoard(), "WWW.BBB");
    ClearSounds();
    PressCell(3); // cell 2 now holds a white sheep, and it moves
    EXPECT_EQ(ShownBoard(), "WW.WBBB");
    EXPECT_EQ(Sounds(), (Calls{{"BEE", "WW.WBBB"}, {"river", ""}}));
}

TEST_F(Board, ASelectionOnTheCellThatNewGameFreesDoesNothingUntilDropped)
{
    Move(2, 3);
    PressCell(3); // selects the white sheep on cell 3
    PressNewGame();
    ClearSounds();
    PressCell(3); // the free cell, with the free cell selected
    EXPECT_EQ(ShownBoard(), "WWW.BBB");
    EXPECT_EQ(SelectedCell, 3);
    PressCell(2); // a sheep: drops the selection, selects nothing
    PressCell(3);
    EXPECT_EQ(ShownBoard(), "WWW.BBB");
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(Board, TheSecondPressOfADoubleClickIsAPressOfItsOwn)
{
    // A double click on the white sheep of cell 2: the first press selects it, the second drops it.
    for (const Uint8 clicks : {Uint8{1}, Uint8{2}})
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = Form1->WindowID();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = clicks;
            e.button.x = kInsetPx + 212 + 53;
            e.button.y = kInsetPx + 210;
            SDL_PushEvent(&e);
        }
    support::Settle();
    PressCell(3);
    EXPECT_EQ(ShownBoard(), "WWW.BBB");
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(Board, APressBelongsToTheTopmostSpriteUnderThePointerWhereverItStands)
{
    struct Case {
        const char* what;
        int moved;            // a sprite put elsewhere first, or -1
        int movedX, movedY;   // its new place
        SDL_Point first;      // the press that should select
        SDL_Point second;     // the press on the free cell
        const char* board;    // the home boxes afterwards
    };
    const Case cases[] = {
        // The black sheep of cell 5 stands under cell 1; pressed there it is still cell 5 and jumps to 3.
        {"a sprite moved away", 5, 100, 300, {150, 360}, {371, 210}, "WWWBB.B"},
        // Cell 4's sprite half over cell 3: the press in the overlap is cell 4's, and it steps to 3.
        {"overlapping sprites", 4, 368, 150, {400, 210}, {330, 210}, "WWWB.BB"},
        // The corners are key pixels of the picture: not drawn, yet pressed.
        {"transparent pixels", -1, 0, 0, {212, 150}, {318, 150}, "WW.WBBB"},
    };
    ASSERT_TRUE(CellPicture(core::ckWhite).IsKey(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form1->BitBtnNewGameClick(Form1->BitBtnNewGame);
        SelectedCell = core::kNoSelection;
        if (c.moved >= 0)
            Cells[c.moved]->SetPos(c.movedX, c.movedY);
        PressAt(c.first.x, c.first.y);
        PressAt(c.second.x, c.second.y);
        EXPECT_EQ(ShownBoard(), c.board);
    }
}

TEST_F(Board, EachMoveIsOnScreenBeforeItsBleatAndOnlyTheLastStartsTheVictory)
{
    const struct {
        int from, to;
        const char* board;
        const char* bleat;
    } moves[] = {
        {2, 3, "WW.WBBB", "BEE"}, {4, 2, "WWBW.BB", "MEE"}, {5, 4, "WWBWB.B", "MEE"}, {3, 5, "WWB.BWB", "BEE"},
        {1, 3, "W.BWBWB", "BEE"}, {0, 1, ".WBWBWB", "BEE"}, {2, 0, "BW.WBWB", "MEE"}, {4, 2, "BWBW.WB", "MEE"},
        {6, 4, "BWBWBW.", "MEE"}, {5, 6, "BWBWB.W", "BEE"}, {3, 5, "BWB.BWW", "BEE"}, {1, 3, "B.BWBWW", "BEE"},
        {2, 1, "BB.WBWW", "MEE"}, {4, 2, "BBBW.WW", "MEE"}, {3, 4, "BBB.WWW", "BEE"},
    };
    std::string before = "WWW.BBB";
    for (std::size_t m = 0; m < std::size(moves); ++m) {
        const auto& move = moves[m];
        SCOPED_TRACE("move " + std::to_string(m + 1) + ": " + std::to_string(move.from) + " to " +
                     std::to_string(move.to));
        ClearSounds();
        PressCell(move.from);
        EXPECT_EQ(ShownBoard(), before) << "selecting changed the screen";
        EXPECT_TRUE(Sounds().empty());
        PressCell(move.to);
        EXPECT_EQ(ShownBoard(), move.board);
        // Both changed cells were already presented when the bleat began; the river follows it.
        EXPECT_EQ(Sounds(), (Calls{{move.bleat, move.board}, {"river", ""}}));
        EXPECT_EQ(Form1->Timer1->Enabled(), m + 1 == std::size(moves));
        before = move.board;
    }
}

} // namespace
