// The press reaction and the solved test.
#include "Rules.h"

namespace core {

bool IsSolved(const TBoardHost& board)
{
    static constexpr int kOrder[] = {0, 1, 2, 4, 5, 6};
    for (int cell : kOrder) {
        const TCellKind wanted = cell < 3 ? ckBlack : ckWhite;
        if (board.GetKind(cell) != wanted)
            return false;
    }
    return true;
}

void CellMouseDown(TBoardHost& board, int& selectedCell, int index, TMouseButton button)
{
    board.Narrow();
    if (button != mbLeft) {
        board.Repaint();
        return;
    }

    const TCellKind pressed = board.GetKind(index);
    if (pressed != ckFree) {
        if (selectedCell < 0) {
            selectedCell = index;
        } else {
            // Any sheep, the selected one included, only drops the selection.
            selectedCell = kNoSelection;
            board.Repaint();
        }
        return;
    }

    if (selectedCell == kNoSelection)
        return;

    const int source = selectedCell;
    const TCellKind moving = board.GetKind(source);
    if (moving == ckFree)
        return; // a new game made the selected cell the free one; the selection stands

    const int step = moving == ckBlack ? source - index : index - source;
    if (step == 1 || step == 2) {
        board.SetKind(index, moving);
        board.SetKind(source, ckFree);
        board.Bleat(moving);
        board.PlayRiver();
        if (IsSolved(board))
            board.StartVictory();
    }
    selectedCell = kNoSelection;
}

} // namespace core
