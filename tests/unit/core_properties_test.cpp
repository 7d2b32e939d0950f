// Properties of the puzzle, found by replaying presses through the same rules the player uses.
#include "Rules.h"
#include "table_host.h"

#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <set>
#include <string>
#include <vector>

using namespace core;
using test::TableHost;

namespace {

// Every layout one move away, found by pressing each sheep and then the free cell.
std::vector<std::string> Successors(const std::string& board)
{
    std::vector<std::string> next;
    for (int source = 0; source < kCellCount; ++source) {
        for (int target = 0; target < kCellCount; ++target) {
            // Each pair starts on a fresh table with no selection, so an earlier move cannot
            // affect it.
            TableHost host(board);
            int selected = kNoSelection;
            CellMouseDown(host, selected, source, mbLeft);
            CellMouseDown(host, selected, target, mbLeft);
            // Legality is not judged here: pairs that select nothing or try a forbidden move
            // simply leave the board unchanged.
            if (host.Board() != board)
                next.push_back(host.Board());
        }
    }
    return next;
}

struct Exploration {
    std::map<std::string, int> depth; // layout -> fewest moves from the start
};

Exploration Explore(const std::string& start)
{
    Exploration e;
    std::queue<std::string> todo;
    e.depth[start] = 0;
    todo.push(start);
    while (!todo.empty()) {
        const std::string board = todo.front();
        todo.pop();
        for (const std::string& n : Successors(board)) {
            // The queue works through layouts in order of distance, so the first depth recorded is
            // the smallest. A layout already known is not queued again, which also makes the
            // search end.
            if (e.depth.emplace(n, e.depth[board] + 1).second)
                todo.push(n);
        }
    }
    return e;
}

bool Solved(const std::string& board)
{
    TableHost host(board);
    return IsSolved(host);
}

TEST(Properties, ReachableLayoutsDeadEndsAndShortestSolution)
{
    const Exploration e = Explore("WWW.BBB");
    EXPECT_EQ(e.depth.size(), 72u);

    std::set<std::string> deadEnds;
    for (const auto& [board, depth] : e.depth) {
        // The solved layout has no moves either, so it must be told apart from a dead end.
        if (Successors(board).empty() && !Solved(board))
            deadEnds.insert(board);
    }
    EXPECT_EQ(deadEnds.size(), 13u);
    EXPECT_TRUE(deadEnds.count(".WWWBBB"));

    ASSERT_TRUE(e.depth.count("BBB.WWW"));
    EXPECT_EQ(e.depth.at("BBB.WWW"), 15);
    EXPECT_TRUE(Successors("BBB.WWW").empty());
}

TEST(Properties, DeadEndOnlySelectsAndDrops)
{
    TableHost host(".WWWBBB");
    int selected = kNoSelection;
    // The remainder walks through the seven cells repeatedly, so press 7 is cell 0 again.
    for (int press = 0; press < 40; ++press)
        CellMouseDown(host, selected, press % kCellCount, mbLeft);
    EXPECT_EQ(host.Board(), ".WWWBBB");
    // The unchanged board alone would miss a write that was later undone; the log shows that no
    // cell was set.
    EXPECT_EQ(host.log.find("set"), std::string::npos);
}

} // namespace
