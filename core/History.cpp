// The move history: moves seen on their way through the rules, and taken back in reverse.
#include "History.h"

namespace core {
namespace {

// Passes every effect on unchanged and notes the cells a press writes and whether it won.
class TWatchedBoard final : public TBoardHost {
public:
    struct TWrite {
        int index;
        TCellKind kind;
    };

    explicit TWatchedBoard(TBoardHost& board) : FBoard(board) {}

    TCellKind GetKind(int index) const override { return FBoard.GetKind(index); }
    void SetKind(int index, TCellKind kind) override
    {
        if (FWrites < 2)
            FWritten[FWrites] = {index, kind};
        ++FWrites;
        FBoard.SetKind(index, kind);
    }
    void Narrow() override { FBoard.Narrow(); }
    void Repaint() override { FBoard.Repaint(); }
    void Bleat(TCellKind moved) override { FBoard.Bleat(moved); }
    void PlayRiver() override { FBoard.PlayRiver(); }
    void StartVictory() override
    {
        FWon = true;
        FBoard.StartVictory();
    }

    // A move writes two cells: its sheep onto the free cell, then the free kind where it stood.
    bool Moved() const { return FWrites == 2; }
    const TWrite& Arrived() const { return FWritten[0]; }
    const TWrite& Left() const { return FWritten[1]; }
    bool Won() const { return FWon; }

private:
    TBoardHost& FBoard;
    TWrite FWritten[2] = {};
    int FWrites = 0;
    bool FWon = false;
};

} // namespace

void TMoveHistory::CellMouseDown(TBoardHost& board, int& selectedCell, int index, TMouseButton button)
{
    TWatchedBoard watched(board);
    core::CellMouseDown(watched, selectedCell, index, button);
    if (FClosed)
        return;
    if (watched.Moved())
        FMoves.push_back({watched.Left().index, watched.Arrived().index, watched.Arrived().kind});
    // The celebration is not to be undone: nothing is taken back during or after it.
    if (watched.Won())
        FClosed = true;
}

bool TMoveHistory::TakeBack(TBoardHost& board, int& selectedCell)
{
    if (!CanTakeBack())
        return false;
    const TMove move = FMoves.back();
    FMoves.pop_back();
    // The sheep walks back as it came: its cell shows it first, then the cell it leaves turns free.
    board.SetKind(move.source, move.kind);
    board.SetKind(move.target, ckFree);
    selectedCell = kNoSelection;
    board.Repaint();
    board.Bleat(move.kind);
    board.PlayRiver();
    return true;
}

void TMoveHistory::Clear()
{
    FMoves.clear();
    FClosed = false;
}

} // namespace core
