// The move history against the rules: every reachable layout walks back to the start, a press through
// the history is the rules' own press, and the win closes the history until a new game.
#include "History.h"
#include "Rules.h"
#include "table_host.h"

#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <string>
#include <utility>
#include <vector>

using namespace core;
using test::TableHost;

namespace {

using Moves = std::vector<std::pair<int, int>>;

// The fewest presses (sheep, then free cell) from the start to every reachable layout.
std::map<std::string, Moves> PathsFromTheStart()
{
    std::map<std::string, Moves> paths{{"WWW.BBB", {}}};
    std::queue<std::string> todo;
    todo.push("WWW.BBB");
    while (!todo.empty()) {
        const std::string board = todo.front();
        todo.pop();
        for (int from = 0; from < kCellCount; ++from)
            for (int to = 0; to < kCellCount; ++to) {
                TableHost host(board);
                int selected = kNoSelection;
                CellMouseDown(host, selected, from, mbLeft);
                CellMouseDown(host, selected, to, mbLeft);
                if (host.Board() == board || paths.contains(host.Board()))
                    continue;
                Moves path = paths.at(board);
                path.emplace_back(from, to);
                paths.emplace(host.Board(), std::move(path));
                todo.push(host.Board());
            }
    }
    return paths;
}

const std::map<std::string, Moves>& Paths()
{
    static const std::map<std::string, Moves> paths = PathsFromTheStart();
    return paths;
}

// The effects a move's taking back asks for, in order.
std::string TakeBackEffects(const std::string& before, const std::string& after)
{
    int source = -1, target = -1;
    for (int i = 0; i < kCellCount; ++i) {
        if (before[static_cast<std::size_t>(i)] != after[static_cast<std::size_t>(i)])
            (after[static_cast<std::size_t>(i)] == '.' ? source : target) = i;
    }
    const char sheep = before[static_cast<std::size_t>(source)];
    return "set" + std::to_string(source) + sheep + " set" + std::to_string(target) + ". repaint " +
           (sheep == 'B' ? "MEE" : "BEE") + " river";
}

// The first sheep from the left: a press on it selects it when nothing is selected.
int FirstSheep(const TableHost& host)
{
    int cell = 0;
    while (host.cells[static_cast<std::size_t>(cell)] == ckFree)
        ++cell;
    return cell;
}

TEST(History, EveryReachableLayoutWalksBackToTheStart)
{
    ASSERT_EQ(Paths().size(), 72u);
    for (const auto& [layout, path] : Paths()) {
        SCOPED_TRACE(layout);
        TableHost host;
        int selected = kNoSelection;
        TMoveHistory history;
        std::vector<std::string> seen{host.Board()};
        for (const auto& [from, to] : path) {
            history.CellMouseDown(host, selected, from, mbLeft);
            history.CellMouseDown(host, selected, to, mbLeft);
            seen.push_back(host.Board());
        }
        ASSERT_EQ(host.Board(), layout);
        ASSERT_EQ(history.Count(), static_cast<int>(path.size()));
        if (layout == "BBB.WWW") // the win closed it: tested below
            continue;

        for (std::size_t k = path.size(); k > 0; --k) {
            // Every other time a selection stands, as a player may have left one.
            if (k % 2 == 1)
                history.CellMouseDown(host, selected, FirstSheep(host), mbLeft);
            host.log.clear();
            ASSERT_TRUE(history.TakeBack(host, selected)) << "step " << k;
            EXPECT_EQ(host.Board(), seen[k - 1]);
            EXPECT_EQ(selected, kNoSelection);
            EXPECT_EQ(host.log, TakeBackEffects(seen[k - 1], seen[k]));
        }
        host.log.clear();
        EXPECT_FALSE(history.TakeBack(host, selected));
        EXPECT_FALSE(history.CanTakeBack());
        EXPECT_EQ(host.log, "") << "nothing to take back asks for nothing";
        EXPECT_EQ(host.Board(), "WWW.BBB");
    }
}

TEST(History, APressThroughItIsTheRulesPress)
{
    for (const auto& entry : Paths()) {
        const std::string& layout = entry.first;
        for (int selectedBefore = kNoSelection; selectedBefore < kCellCount; ++selectedBefore)
            for (int index = 0; index < kCellCount; ++index)
                for (TMouseButton button : {mbLeft, mbRight, mbMiddle}) {
                    TableHost bare(layout), watched(layout);
                    bare.logReads = watched.logReads = true;
                    int bareSelected = selectedBefore, watchedSelected = selectedBefore;
                    CellMouseDown(bare, bareSelected, index, button);
                    TMoveHistory history;
                    history.CellMouseDown(watched, watchedSelected, index, button);
                    ASSERT_EQ(watched.log, bare.log) << layout << " selected " << selectedBefore << " press " << index;
                    ASSERT_EQ(watchedSelected, bareSelected);
                    ASSERT_EQ(watched.victories, bare.victories);
                    ASSERT_EQ(history.Count(), bare.Board() != layout ? 1 : 0);
                }
    }
}

TEST(History, PressesThatMoveNoSheepLeaveNothingToTakeBack)
{
    TableHost host;
    int selected = kNoSelection;
    TMoveHistory history;
    const std::pair<int, TMouseButton> presses[] = {
        {3, mbLeft},  // the free cell, nothing selected
        {2, mbLeft},  // selects
        {2, mbLeft},  // drops
        {0, mbLeft},  // selects the white sheep three cells away
        {3, mbLeft},  // too far: dropped
        {5, mbRight}, // narrows and repaints only
        {4, mbLeft},  {6, mbLeft}, // a second sheep drops the first
    };
    for (const auto& [index, button] : presses)
        history.CellMouseDown(host, selected, index, button);
    host.log.clear();
    EXPECT_FALSE(history.TakeBack(host, selected));
    EXPECT_EQ(host.log, "");
    EXPECT_EQ(host.Board(), "WWW.BBB");
}

TEST(History, TheWinClosesItUntilANewGame)
{
    const int solution[] = {2, 3, 4, 2, 5, 4, 3, 5, 1, 3, 0, 1, 2, 0, 4, 2, 6, 4, 5, 6, 3, 5, 1, 3, 2, 1, 4, 2, 3, 4};
    TableHost host;
    int selected = kNoSelection;
    TMoveHistory history;
    for (int index : solution)
        history.CellMouseDown(host, selected, index, mbLeft);
    ASSERT_EQ(host.Board(), "BBB.WWW");
    ASSERT_EQ(host.victories, 1);
    EXPECT_TRUE(history.Closed());
    EXPECT_FALSE(history.CanTakeBack());

    // Presses go on as the rules say, and still nothing can be taken back.
    for (int index : {0, 1, 3, 4, 4})
        history.CellMouseDown(host, selected, index, mbLeft);
    ASSERT_EQ(selected, kNoSelection);
    host.log.clear();
    EXPECT_FALSE(history.TakeBack(host, selected));
    EXPECT_EQ(host.log, "");
    EXPECT_EQ(host.Board(), "BBB.WWW");

    // A new game: the board is the window's to reset; the history starts empty and open.
    history.Clear();
    host.Load("WWW.BBB");
    EXPECT_FALSE(history.Closed());
    EXPECT_FALSE(history.TakeBack(host, selected));
    history.CellMouseDown(host, selected, 2, mbLeft);
    history.CellMouseDown(host, selected, 3, mbLeft);
    ASSERT_EQ(host.Board(), "WW.WBBB");
    EXPECT_TRUE(history.TakeBack(host, selected));
    EXPECT_EQ(host.Board(), "WWW.BBB");
}

TEST(History, AMoveTakenBackAndPlayedAgainIsRememberedAgain)
{
    TableHost host;
    int selected = kNoSelection;
    TMoveHistory history;
    for (int index : {2, 3, 4, 2})
        history.CellMouseDown(host, selected, index, mbLeft);
    ASSERT_EQ(host.Board(), "WWBW.BB");
    ASSERT_TRUE(history.TakeBack(host, selected));
    ASSERT_EQ(host.Board(), "WW.WBBB");
    for (int index : {4, 2}) // the same jump once more
        history.CellMouseDown(host, selected, index, mbLeft);
    ASSERT_EQ(host.Board(), "WWBW.BB");
    EXPECT_EQ(history.Count(), 2);
    ASSERT_TRUE(history.TakeBack(host, selected));
    ASSERT_TRUE(history.TakeBack(host, selected));
    EXPECT_EQ(host.Board(), "WWW.BBB");
    EXPECT_FALSE(history.TakeBack(host, selected));
}

} // namespace
