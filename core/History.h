// The moves of the game so far, kept beside the rules so that the last one can be taken back.
#pragma once

#include "Rules.h"

#include <vector>

namespace core {

class TMoveHistory {
public:
    // The press through the rules, unchanged; a move it makes is remembered, and the move that
    // solves the board closes the history until Clear.
    void CellMouseDown(TBoardHost& board, int& selectedCell, int index, TMouseButton button);

    // Takes the last move back: the sheep's cell, then the cell it went to, return to their kinds
    // before the move; the selection is dropped, the window repainted, the sheep bleats and the
    // river restarts. False, with no effect at all, when there is nothing to take back.
    bool TakeBack(TBoardHost& board, int& selectedCell);

    // A new game: nothing to take back, and moves are remembered again.
    void Clear();

    bool CanTakeBack() const { return !FClosed && !FMoves.empty(); }
    int Count() const { return static_cast<int>(FMoves.size()); }
    bool Closed() const { return FClosed; }

private:
    struct TMove {
        int source;
        int target;
        TCellKind kind;
    };
    std::vector<TMove> FMoves;
    bool FClosed = false;
};

} // namespace core
