// Exit during the victory's scatter: the scatter stops and the message loop ends. Own process: it
// ends the application.
#include "game_screen.h"

using namespace vcl;
using namespace game_test;

namespace {

using ExitDuringVictory = GameWindow;

TEST_F(ExitDuringVictory, StopsTheScatterAndEndsTheLoop)
{
    for (int i = 0; i < core::kCellCount; ++i)
        Cells[i]->SetKind(i < 3 ? core::ckBlack : i == 3 ? core::ckFree : core::ckWhite);
    Form1->Timer1->SetEnabled(true);
    for (int tick = 0; tick < 9; ++tick)
        Form1->Timer1Timer(Form1->Timer1);
    for (int tick = 0; tick < 3; ++tick)
        Form1->Timer2Timer(Form1->Timer2);
    ASSERT_TRUE(Form1->Timer2->Enabled());

    const TBitBtn* exit = Form1->BitBtnExit;
    PressAt(exit->Left() + exit->Width() / 2, exit->Top() + exit->Height() / 2);
    HandleWaitingMessages();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(Form1->Timer2->Enabled());

    // Well past Timer2's interval, its tick would move cell 5's sheep on.
    const Placed sheep{core::ckWhite, Cells[5]->GetPos().x, Cells[5]->GetPos().y};
    SDL_Delay(300);
    HandleWaitingMessages();
    Form1->Repaint();
    EXPECT_EQ(Cells[5]->GetPos().y, sheep.top);
    EXPECT_EQ(FigureMisses(sheep, {Placed{core::ckWhite, Cells[6]->GetPos().x, Cells[6]->GetPos().y}}), 0);
}

} // namespace
