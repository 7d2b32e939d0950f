// TForm1 and the unit's globals: construction, the rules' effects, New Game, Exit, victory, sound.
#include "MainUnit.h"
#include "Class.h"
#include "MMSystem.h"

using namespace vcl;

// Joins the puzzle rules to the window. A press on a sprite reaches CellMouseDown, which sends it
// through MoveHistory to the rules; their effects come back through TWindowBoard and act on Cells,
// Form1 and the sound. A winning move only enables Timer1, whose blinking then hands over to
// Timer2 and its scatter. These steps share the globals below, so Form1 must be set and Cells
// filled before a press is handled, and New Game has to put the counters back.
TForm1* Form1 = nullptr;
TKelmo* Cells[core::kCellCount] = {};
int SelectedCell = core::kNoSelection;
core::TMoveHistory MoveHistory;
int BlinkTicks = 0;
int ScatterX = 0;
int ScatterY = kScatterStartY;
HMODULE ModuleHandle = nullptr;
HRSRC RiverResource = nullptr;

namespace {

constexpr int kFormWidthPx = 946;
constexpr int kFormHeightPx = 496;
constexpr int kBlinkTicks = 9;

// The rules see the board through the sprites and carry their effects out on the window.
class TWindowBoard : public core::TBoardHost {
public:
    core::TCellKind GetKind(int index) const override { return Cells[index]->GetKind(); }
    void SetKind(int index, core::TCellKind kind) override { Cells[index]->SetKind(kind); }
    void Narrow() override { Form1->SetWidth(kNarrowWidthPx); }
    void Repaint() override { Form1->Repaint(); }
    void Bleat(core::TCellKind moved) override
    {
        // Without SND_ASYNC the call lasts as long as the sound, so the river that the rules ask
        // for next starts after the bleat.
        PlaySoundA(moved == core::ckBlack ? "MEE" : "BEE", GetModuleHandleA(nullptr), SND_RESOURCE);
    }
    // The leading :: picks the free function; a plain PlayRiver() would find this member again and
    // recurse without end.
    void PlayRiver() override { ::PlayRiver(); }
    void StartVictory() override { Form1->Timer1->SetEnabled(true); }
};

// Runs the start-up during static initialisation; the two handles above start as constant nulls,
// so no later initialiser overwrites what it stores.
struct TUnitStartup {
    TUnitStartup() { MainUnitStartup(); }
} UnitStartup;

} // namespace

void MainUnitStartup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ModuleHandle = GetModuleHandleA(nullptr);
    RiverResource = FindResourceA(ModuleHandle, "RIVER", "WAVE");
}

void CellMouseDown(int index, TMouseButton button)
{
    TWindowBoard board;
    // The cast carries the bare number over, so both enumerations have to number the buttons
    // alike.
    MoveHistory.CellMouseDown(board, SelectedCell, index, static_cast<core::TMouseButton>(button));
}

void TakeBackMove()
{
    TWindowBoard board;
    MoveHistory.TakeBack(board, SelectedCell);
}

bool IsSolved()
{
    return core::IsSolved(TWindowBoard());
}

void PlayRiver()
{
    if (RiverResource == nullptr)
        return;
    HGLOBAL loaded = LoadResource(ModuleHandle, RiverResource);
    if (loaded == nullptr)
        return;
    const void* data = LockResource(loaded);
    if (data == nullptr)
        return;
    // SND_MEMORY makes the first argument the sound's bytes, not a name; as the loop plays on
    // after the return, those bytes have to stay valid.
    PlaySoundA(static_cast<const char*>(data), nullptr, SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_LOOP | SND_NOSTOP);
}

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
    InitInheritedComponent(
        "TFORM1",
        TPublished{
            {Published("Image1", Image1), Published("Timer1", Timer1), Published("Label1", Label1),
             Published("Label2", Label2), Published("Image2", Image2), Published("ImageList1", ImageList1),
             Published("Timer2", Timer2), Published("Image3", Image3), Published("Label3", Label3),
             Published("Label4", Label4), Published("Label5", Label5), Published("BitBtnExit", BitBtnExit),
             Published("BitBtnNewGame", BitBtnNewGame)},
            {Published("Timer1Timer", this, &TForm1::Timer1Timer),
             Published("Timer2Timer", this, &TForm1::Timer2Timer),
             Published("FormCloseQuery", this, &TForm1::FormCloseQuery),
             Published("FormShow", this, &TForm1::FormShow), Published("FormCreate", this, &TForm1::FormCreate),
             Published("BitBtnExitClick", this, &TForm1::BitBtnExitClick),
             Published("BitBtnNewGameClick", this, &TForm1::BitBtnNewGameClick),
             Published("FormKeyDown", this, &TForm1::FormKeyDown)}});

    // The body works through the global, so Form1 must already point to this object while its
    // constructor runs.
    Form1->SetWidth(kFormWidthPx);
    Form1->SetHeight(kFormHeightPx);
    for (int i = 0; i < core::kCellCount; ++i) {
        auto* cell = new TKelmo(core::InitialKind(i), i); // the window destroys its sprites
        cell->SetPos(kCellWidthPx * i, kCellRowTopPx);
        cell->SetParent(Form1);
        Cells[i] = cell;
    }
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(TObject*)
{
    Form1->SetDoubleBuffered(true);
}

void TForm1::FormShow(TObject*)
{
    PlayRiver();
}

void TForm1::FormCloseQuery(TObject*, bool&)
{
    PlaySoundA(nullptr, nullptr, SND_PURGE);
}

void TForm1::BitBtnNewGameClick(TObject*)
{
    // A new game ends the whole victory sequence: a blink phase left running would celebrate the
    // fresh, unsolved board, and a scatter cut short would make the next one start half-way.
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    // Clear also reopens a history that a win has closed; otherwise the new game's moves would not
    // be remembered.
    MoveHistory.Clear();
    BlinkTicks = 0;
    ScatterX = 0;
    ScatterY = kScatterStartY;
    Label1->SetVisible(false);
    Label2->SetVisible(false);
    Image2->SetVisible(false);
    for (int i = 0; i < core::kCellCount; ++i) {
        Cells[i]->SetKind(core::InitialKind(i));
        Cells[i]->SetPos(kCellWidthPx * i, kCellRowTopPx);
        Form1->Repaint();
    }
}

void TForm1::BitBtnExitClick(TObject*)
{
    Timer2->SetEnabled(false);
    Application->Terminate();
}

void TForm1::FormKeyDown(TObject*, WORD& Key, TShiftState Shift)
{
    const TShiftState held = Shift & (ssShift | ssAlt | ssCtrl);
    // Equality, not a bit test: Ctrl+Shift+Z does not match here and is turned away further down.
    if (held == ssCtrl) {
        switch (Key) {
        case 'Z':
            TakeBackMove();
            break;
        case 'N':
            BitBtnNewGame->Click();
            break;
        case 'Q':
            BitBtnExit->Click();
            break;
        default:
            return;
        }
        Key = 0;
        return;
    }
    // With Alt the key is the desktop's or a button's access key; with Ctrl it is no digit.
    if ((held & (ssAlt | ssCtrl)) != 0)
        return;
    if (Key == VK_BACK) {
        TakeBackMove();
        Key = 0;
        return;
    }
    // '1' and keypad 1 both give 0, '7' gives 6; other keys leave -1 and go on unhandled.
    int cell = -1;
    if (Key >= '1' && Key <= '7')
        cell = Key - '1';
    else if (Key >= VK_NUMPAD0 + 1 && Key <= VK_NUMPAD0 + 7)
        cell = Key - (VK_NUMPAD0 + 1);
    if (cell < 0)
        return;
    // The very press a left click on the cell's sprite makes, wherever the sprite stands now.
    Cells[cell]->SpriteMouseDown(Cells[cell], mbLeft, ssLeft, 0, 0);
    Key = 0;
}

void TForm1::Timer1Timer(TObject*)
{
    Label1->SetVisible(true);
    // Ticks 0 to 8 alternate from red to red, nine in all; the ninth raises the counter to 9 and
    // passes the test below.
    Label1->Font()->SetColor(BlinkTicks % 2 == 0 ? clRed : clYellow);
    ++BlinkTicks;
    if (BlinkTicks < kBlinkTicks)
        return;
    Timer1->SetEnabled(false);
    Label2->SetVisible(true);
    Image2->SetVisible(true);
    BlinkTicks = 0;
    Timer2->SetEnabled(true);
}

void TForm1::Timer2Timer(TObject*)
{
    // Integer division truncates toward zero; the motion depends on it.
    const int X = ScatterX;
    const int Y = ScatterY;
    // X runs 0, -1, -2 and so on: at X = -5, X / 4 is -1, so this sprite stands 1 to the right.
    Cells[0]->SetPos(-(X / 4), kCellRowTopPx - Y / 3);
    Cells[1]->SetPos(kCellWidthPx + X / 3, kCellRowTopPx + Y / 2);
    Cells[2]->SetPos(2 * kCellWidthPx + X, kCellRowTopPx - Y);
    Cells[4]->SetPos(4 * kCellWidthPx - X / 4, kCellRowTopPx - Y);
    Cells[5]->SetPos(5 * kCellWidthPx - X / 3, kCellRowTopPx + Y);
    Cells[6]->SetPos(6 * kCellWidthPx + X / 3, kCellRowTopPx - Y / 3);
    // Y grows by one a tick from 5, so the equality cannot be jumped: 150 + 150 gives 300 on the
    // 146th tick, with X at -145.
    if (Cells[5]->GetPos().y == kScatterLastTopPx) {
        Timer2->SetEnabled(false);
        ScatterY = kScatterStartY;
        ScatterX = 0;
        return;
    }
    ScatterX = X - 1;
    ScatterY = Y + 1;
}
