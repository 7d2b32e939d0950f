// The puzzle rules: cell kinds, the press reaction and the solved test, free of any window.
#pragma once

#include <cstdint>

namespace core {

inline constexpr int kCellCount = 7;
inline constexpr int kNoSelection = -1;

// One byte; the value also indexes the cell picture.
enum TCellKind : std::uint8_t { ckBlack = 0, ckWhite = 1, ckFree = 2 };

// The platform's mouse-button code of a press.
enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// What the rules need of the board and the window; the window implements it with its sprites.
class TBoardHost {
public:
    virtual ~TBoardHost() = default;
    virtual TCellKind GetKind(int index) const = 0;          // reads the cell; no effect
    virtual void SetKind(int index, TCellKind kind) = 0;     // writes the cell and shows it before returning
    virtual void Narrow() = 0;                               // hides the rules panel (every press, first)
    virtual void Repaint() = 0;                              // repaints the window before returning
    virtual void Bleat(TCellKind moved) = 0;                 // plays the moved colour's bleat to its end
    virtual void PlayRiver() = 0;                            // restarts the river loop
    virtual void StartVictory() = 0;                         // starts the victory sequence
};

// The kind a cell holds at the start of a game.
constexpr TCellKind InitialKind(int index)
{
    return index <= 2 ? ckWhite : index >= 4 ? ckBlack : ckFree;
}

// True when black holds cells 0-2 and white cells 4-6; reads 0, 1, 2, 4, 5, 6 and stops at the first mismatch.
bool IsSolved(const TBoardHost& board);

// The reaction to one press on cell `index`; `selectedCell` is the caller's selection (-1 for none).
void CellMouseDown(TBoardHost& board, int& selectedCell, int index, TMouseButton button);

} // namespace core
