// A board held in a plain table that logs every effect the rules ask for, in order.
#pragma once

#include "Rules.h"

#include <array>
#include <string>

namespace test {

// Boards are written as seven characters: W white, B black, . free.
inline core::TCellKind KindOf(char c)
{
    // Any character other than W or B, not only a dot, gives a free cell.
    return c == 'W' ? core::ckWhite : c == 'B' ? core::ckBlack : core::ckFree;
}

inline char CharOf(core::TCellKind k)
{
    return k == core::ckWhite ? 'W' : k == core::ckBlack ? 'B' : '.';
}

class TableHost : public core::TBoardHost {
public:
    explicit TableHost(const std::string& board = "WWW.BBB") { Load(board); }

    // The string needs kCellCount characters, as the loop does not check its length. The log and
    // victory count carry over from the previous board.
    void Load(const std::string& board)
    {
        for (int i = 0; i < core::kCellCount; ++i)
            cells[i] = KindOf(board[i]);
    }
    std::string Board() const
    {
        std::string s;
        for (auto k : cells)
            s += CharOf(k);
        return s;
    }

    core::TCellKind GetKind(int index) const override
    {
        // Reads are logged only on request, so by default the log holds effects alone.
        if (logReads)
            Log("get" + std::to_string(index));
        return cells[index];
    }
    void SetKind(int index, core::TCellKind kind) override
    {
        cells[index] = kind;
        // Freeing cell 3 logs "set3.", where the dot is the new kind.
        Log("set" + std::to_string(index) + CharOf(kind));
    }
    void Narrow() override { Log("narrow"); }
    void Repaint() override { Log("repaint"); }
    void Bleat(core::TCellKind moved) override { Log(moved == core::ckBlack ? "MEE" : "BEE"); }
    void PlayRiver() override { Log("river"); }
    void StartVictory() override
    {
        Log("victory");
        ++victories;
    }

    std::array<core::TCellKind, core::kCellCount> cells{};
    // Mutable because the const GetKind also appends to it.
    mutable std::string log;
    bool logReads = false;
    int victories = 0;

private:
    // Puts a space between entries but none in front: Narrow then Repaint gives "narrow repaint".
    void Log(const std::string& what) const { log += log.empty() ? what : " " + what; }
};

} // namespace test
