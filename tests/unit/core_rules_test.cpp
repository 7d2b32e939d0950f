// The selection state machine, the order of a move's effects and the solution played press by press.
#include "Rules.h"
#include "table_host.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

using namespace core;
using test::TableHost;

namespace {

// One press and everything it may change. A selection of -1 means none, and effects is the exact
// log, so order and omissions are checked too.
struct PressCase {
    const char* what;
    const char* board;
    int selected;
    int index;
    TMouseButton button;
    int selectedAfter;
    const char* boardAfter;
    const char* effects;
};

class SelectionTable : public testing::TestWithParam<PressCase> {};

TEST_P(SelectionTable, OnePress)
{
    const PressCase& c = GetParam();
    TableHost host(c.board);
    // The press updates the selection through this variable, so the constant case needs a copy.
    int selected = c.selected;
    CellMouseDown(host, selected, c.index, c.button);
    EXPECT_EQ(selected, c.selectedAfter);
    EXPECT_EQ(host.Board(), c.boardAfter);
    EXPECT_EQ(host.log, c.effects);
}

// In a move the target is filled before the source is cleared: black from 4 to 3 logs set3B, then
// set4., then its bleat and the river. Dropping a sheep by pressing a sheep repaints, while a
// refused move clears the selection without a repaint. In the last row the selected cell is itself
// free, and the selection stays.
const PressCase kPresses[] = {
    {"right press keeps the selection", "WWW.BBB", 2, 5, mbRight, 2, "WWW.BBB", "narrow repaint"},
    {"middle press on the free cell", "WWW.BBB", -1, 3, mbMiddle, -1, "WWW.BBB", "narrow repaint"},
    {"right press on the free cell with a selection", "WWW.BBB", 2, 3, mbRight, 2, "WWW.BBB", "narrow repaint"},
    {"sheep selected without repaint", "WWW.BBB", -1, 1, mbLeft, 1, "WWW.BBB", "narrow"},
    {"free cell with no selection", "WWW.BBB", -1, 3, mbLeft, -1, "WWW.BBB", "narrow"},
    {"another sheep drops the selection", "WWW.BBB", 2, 4, mbLeft, -1, "WWW.BBB", "narrow repaint"},
    {"the selected sheep drops itself", "WWW.BBB", 2, 2, mbLeft, -1, "WWW.BBB", "narrow repaint"},
    {"black steps left", "WWW.BBB", 4, 3, mbLeft, -1, "WWWB.BB", "narrow set3B set4. MEE river"},
    {"black jumps its own colour", "WWW.BBB", 5, 3, mbLeft, -1, "WWWBB.B", "narrow set3B set5. MEE river"},
    {"black three cells away", "WWW.BBB", 6, 3, mbLeft, -1, "WWW.BBB", "narrow"},
    {"black may not go right", "B.WWWBB", 0, 1, mbLeft, -1, "B.WWWBB", "narrow"},
    {"white steps right", "WWW.BBB", 2, 3, mbLeft, -1, "WW.WBBB", "narrow set3W set2. BEE river"},
    {"white jumps its own colour", "WWW.BBB", 1, 3, mbLeft, -1, "W.WWBBB", "narrow set3W set1. BEE river"},
    {"white three cells away", "WWW.BBB", 0, 3, mbLeft, -1, "WWW.BBB", "narrow"},
    {"white may not go left", "W.WWBBB", 2, 1, mbLeft, -1, "W.WWBBB", "narrow"},
    {"selected cell became the free one", "WWW.BBB", 3, 3, mbLeft, 3, "WWW.BBB", "narrow"},
};

INSTANTIATE_TEST_SUITE_P(Rules, SelectionTable, testing::ValuesIn(kPresses),
                         [](const auto& param) {
                             std::string name;
                             // Test names may not contain spaces, so "white steps right" becomes
                             // white_steps_right. The cast is needed because isalnum is undefined
                             // for negative char values.
                             for (const char* p = param.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(MoveEffects, WinningMovesRunInFixedOrder)
{
    // Both boards are one step from the solution, one for each colour. The target is read before
    // the source, both before any write, and the victory comes after the sound calls and the check
    // of the finished board.
    struct Case {
        const char* board;
        int source, target;
        const char* effects;
    } cases[] = {
        {"BB.BWWW", 3, 2,
         "narrow get2 get3 set2B set3. MEE river get0 get1 get2 get4 get5 get6 victory"},
        {"BBBW.WW", 3, 4,
         "narrow get4 get3 set4W set3. BEE river get0 get1 get2 get4 get5 get6 victory"},
    };
    for (const Case& c : cases) {
        TableHost host(c.board);
        int selected = c.source;
        host.logReads = true;
        CellMouseDown(host, selected, c.target, mbLeft);
        EXPECT_EQ(host.log, c.effects) << c.board;
        EXPECT_EQ(selected, kNoSelection);
        EXPECT_EQ(host.Board(), "BBB.WWW");
    }
}

TEST(IsSolved, ReadsInOrderAndStopsAtFirstMismatch)
{
    // The middle cell is not read even for a solved board: with three black and three white sheep
    // in their places, it can only be the free one. BBBW.WW therefore fails at cell 4, not at cell
    // 3.
    struct Case {
        const char* board;
        bool solved;
        const char* reads;
    } cases[] = {
        {"BBB.WWW", true, "get0 get1 get2 get4 get5 get6"},
        {"BWB.BWW", false, "get0 get1"},
        {"BBBW.WW", false, "get0 get1 get2 get4"},
        {"WWW.BBB", false, "get0"},
    };
    for (const Case& c : cases) {
        TableHost host(c.board);
        host.logReads = true;
        EXPECT_EQ(IsSolved(host), c.solved) << c.board;
        EXPECT_EQ(host.log, c.reads) << c.board;
    }
}

TEST(InitialLayout, WhiteLeftFreeMiddleBlackRight)
{
    std::string board;
    for (int i = 0; i < kCellCount; ++i)
        board += test::CharOf(InitialKind(i));
    EXPECT_EQ(board, "WWW.BBB");
}

TEST(Solution, ThirtyPressesSolveWithOneVictoryAtTheEnd)
{
    // The numbers form pairs of sheep and free cell. The first pair, 2 and 3, gives WW.WBBB; the
    // second, 4 and 2, jumps a black sheep over a white one to WWBW.BB.
    const int presses[] = {2, 3, 4, 2, 5, 4, 3, 5, 1, 3, 0, 1, 2, 0, 4,
                           2, 6, 4, 5, 6, 3, 5, 1, 3, 2, 1, 4, 2, 3, 4};
    TableHost host;
    int selected = kNoSelection;
    int moves = 0;
    for (int n = 0; n < 30; ++n) {
        const std::string before = host.Board();
        CellMouseDown(host, selected, presses[n], mbLeft);
        const bool moved = host.Board() != before;
        // Counting from zero, even presses select and odd ones move, so each odd press must change
        // the board.
        EXPECT_EQ(moved, n % 2 == 1) << "press " << n + 1;
        moves += moved;
        // Checked after every press, so an early victory fails at the press that caused it.
        EXPECT_EQ(host.victories, n == 29 ? 1 : 0) << "press " << n + 1;
    }
    EXPECT_EQ(moves, 15);
    EXPECT_EQ(host.Board(), "BBB.WWW");
    EXPECT_TRUE(IsSolved(host));

    // Afterwards presses still select and drop, but nothing moves and no second victory starts.
    for (int s = 0; s < kCellCount; ++s) {
        for (int t = 0; t < kCellCount; ++t) {
            CellMouseDown(host, selected, s, mbLeft);
            CellMouseDown(host, selected, t, mbLeft);
            // A selection remains when s is the free cell and t a sheep. Pressing the free cell
            // again tries a forbidden move, which clears it, so the next pair starts with none.
            if (selected != kNoSelection)
                CellMouseDown(host, selected, s, mbLeft);
        }
    }
    EXPECT_EQ(host.Board(), "BBB.WWW");
    EXPECT_EQ(host.victories, 1);
}

TEST(DoubleClick, SecondPressDropsWhatTheFirstSelected)
{
    TableHost host;
    int selected = kNoSelection;
    CellMouseDown(host, selected, 1, mbLeft);
    CellMouseDown(host, selected, 1, mbLeft);
    EXPECT_EQ(selected, kNoSelection);
    // The single repaint belongs to the second press; selecting a sheep causes none.
    EXPECT_EQ(host.log, "narrow narrow repaint");
}

} // namespace
