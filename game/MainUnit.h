// TForm1, the main window: the board's window side, New Game and Exit, the victory and the sounds.
#pragma once

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "History.h"
#include "ImgList.h"
#include "Resources.h"
#include "Rules.h"
#include "StdCtrls.h"

class TKelmo;

class TForm1 : public vcl::TForm {
public:
    static constexpr const char* kClassName = "TForm1";

    // Filled by the layout reader; deliberately without initialisers, so nothing overwrites them.
    vcl::TImage* Image1;
    vcl::TTimer* Timer1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TImage* Image2;
    vcl::TImageList* ImageList1;
    vcl::TTimer* Timer2;
    vcl::TImage* Image3;
    vcl::TLabel* Label3;
    vcl::TLabel* Label4;
    vcl::TLabel* Label5;
    vcl::TBitBtn* BitBtnExit;
    vcl::TBitBtn* BitBtnNewGame;

    void Timer1Timer(vcl::TObject* Sender);
    void Timer2Timer(vcl::TObject* Sender);
    void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
    void FormShow(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void BitBtnExitClick(vcl::TObject* Sender);
    void BitBtnNewGameClick(vcl::TObject* Sender);
    void FormKeyDown(vcl::TObject* Sender, vcl::WORD& Key, vcl::TShiftState Shift);

    // Builds the window from its layout, sizes it and creates the seven sprites.
    explicit TForm1(vcl::TComponent* Owner);
    ~TForm1() override;
    const char* ClassName() const override { return kClassName; }
};

inline constexpr int kNarrowWidthPx = 770;
inline constexpr int kCellWidthPx = 106;
inline constexpr int kCellRowTopPx = 150;
inline constexpr int kScatterLastTopPx = 300;
inline constexpr int kScatterStartY = 5;

extern TForm1* Form1;
extern TKelmo* Cells[core::kCellCount];
extern int SelectedCell;
extern core::TMoveHistory MoveHistory;
extern int BlinkTicks;
extern int ScatterX;
extern int ScatterY;
extern vcl::HMODULE ModuleHandle;
extern vcl::HRSRC RiverResource;

// The reaction to a press on the sprite of cell `index`.
void CellMouseDown(int index, vcl::TMouseButton button);
// Takes the last move of this game back, when there is one to take back.
void TakeBackMove();
// True when the board holds the solved layout.
bool IsSolved();
// Starts the endless river loop unless something is already playing.
void PlayRiver();
// The unit's start-up: takes the module handle and locates the river; runs at most once.
void MainUnitStartup();
