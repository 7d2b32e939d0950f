// The victory sequence through the real timer handlers and sprites: the blinking headline, the
// second line and the shepherd, the scatter's positions, and New Game ending it.
#include "game_screen.h"

#include <array>

using namespace vcl;
using namespace game_test;

namespace {

constexpr std::array<int, 6> kScattered{0, 1, 2, 4, 5, 6};

struct Row {
    int tick;
    int x, y;                         // ScatterX and ScatterY as the tick starts
    std::array<SDL_Point, 6> placed;  // cells 0, 1, 2, 4, 5, 6
};

// Positions placed on chosen ticks of a scatter that starts from its initial values.
const Row kRows[] = {
    {1, 0, 5, {{{0, 149}, {106, 152}, {212, 145}, {424, 145}, {530, 155}, {636, 149}}}},
    {2, -1, 6, {{{0, 148}, {106, 153}, {211, 144}, {424, 144}, {530, 156}, {636, 148}}}},
    {3, -2, 7, {{{0, 148}, {106, 153}, {210, 143}, {424, 143}, {530, 157}, {636, 148}}}},
    {4, -3, 8, {{{0, 148}, {105, 154}, {209, 142}, {424, 142}, {531, 158}, {635, 148}}}},
    {5, -4, 9, {{{1, 147}, {105, 154}, {208, 141}, {425, 141}, {531, 159}, {635, 147}}}},
    {6, -5, 10, {{{1, 147}, {105, 155}, {207, 140}, {425, 140}, {531, 160}, {635, 147}}}},
    {50, -49, 54, {{{12, 132}, {90, 177}, {163, 96}, {436, 96}, {546, 204}, {620, 132}}}},
    {100, -99, 104, {{{24, 116}, {73, 202}, {113, 46}, {448, 46}, {563, 254}, {603, 116}}}},
    {144, -143, 148, {{{35, 101}, {59, 224}, {69, 2}, {459, 2}, {577, 298}, {589, 101}}}},
    {145, -144, 149, {{{36, 101}, {58, 224}, {68, 1}, {460, 1}, {578, 299}, {588, 101}}}},
    {146, -145, 150, {{{36, 100}, {58, 225}, {67, 0}, {460, 0}, {578, 300}, {588, 100}}}},
};
constexpr int kScatterTicks = 146;
// Where the six stand before the scatter.
const Row kHome{0, 0, 5, {{{0, 150}, {106, 150}, {212, 150}, {424, 150}, {530, 150}, {636, 150}}}};

enum class Headline { Hidden, Red, Yellow, Mixed };

const char* Name(Headline h)
{
    switch (h) {
    case Headline::Hidden:
        return "hidden";
    case Headline::Red:
        return "red";
    case Headline::Yellow:
        return "yellow";
    default:
        return "red and yellow";
    }
}

int ColourIn(const TControl* c, std::uint32_t rgb)
{
    return CountColour(c->Left(), c->Top(), c->Width(), c->Height(), rgb);
}

// The headline as the screen shows it.
Headline ShownHeadline()
{
    const int red = ColourIn(Form1->Label1, kRed), yellow = ColourIn(Form1->Label1, kYellow);
    return red == 0 && yellow == 0 ? Headline::Hidden : yellow == 0 ? Headline::Red
                                                     : red == 0    ? Headline::Yellow
                                                                   : Headline::Mixed;
}

bool SecondLineShown()
{
    return ColourIn(Form1->Label2, kYellow) > 0;
}

class Victory : public GameWindow {
protected:
    // The board as the winning move leaves it, with the sequence started.
    void Win()
    {
        for (int i = 0; i < core::kCellCount; ++i)
            Cells[i]->SetKind(i < 3 ? core::ckBlack : i == 3 ? core::ckFree : core::ckWhite);
        Form1->Timer1->SetEnabled(true);
    }

    static void BlinkTick()
    {
        Form1->Timer1Timer(Form1->Timer1);
        Form1->Repaint();
    }

    static void ScatterTick() { Form1->Timer2Timer(Form1->Timer2); }

    // The nine blinks, each checked on screen; the second line, the shepherd and the scatter
    // appear with the ninth. `from` is the number of blinks already made.
    static void Blink(int from = 0)
    {
        for (int tick = from + 1; tick <= 9; ++tick) {
            SCOPED_TRACE("blink " + std::to_string(tick));
            BlinkTick();
            EXPECT_STREQ(Name(ShownHeadline()), Name(tick % 2 == 1 ? Headline::Red : Headline::Yellow));
            const bool last = tick == 9;
            EXPECT_EQ(SecondLineShown(), last);
            EXPECT_EQ(ShepherdMisses(last), 0) << (last ? "the shepherd is not shown" : "the shepherd shows");
            EXPECT_EQ(Form1->Timer1->Enabled(), !last);
            EXPECT_EQ(Form1->Timer2->Enabled(), last);
        }
        EXPECT_EQ(BlinkTicks, 0);
    }

    // The six scattering sprites where `row` puts them, read from GetPos and from the screen
    // (each figure whole, but for what a higher cell's sprite hides).
    static void ExpectPlaced(const Row& row, const std::array<core::TCellKind, 7>& kinds)
    {
        std::vector<Placed> sprites;
        for (int i = 0; i < core::kCellCount; ++i)
            sprites.push_back({kinds[static_cast<std::size_t>(i)], Cells[i]->GetPos().x, Cells[i]->GetPos().y});
        for (std::size_t k = 0; k < kScattered.size(); ++k) {
            const int cell = kScattered[k];
            SCOPED_TRACE("cell " + std::to_string(cell));
            EXPECT_EQ(Cells[cell]->GetPos().x, row.placed[k].x);
            EXPECT_EQ(Cells[cell]->GetPos().y, row.placed[k].y);
            const Placed shown{kinds[static_cast<std::size_t>(cell)], row.placed[k].x, row.placed[k].y};
            EXPECT_EQ(FigureMisses(shown, {sprites.begin() + cell + 1, sprites.end()}), 0);
        }
        EXPECT_EQ(Cells[3]->GetPos().x, 318);
        EXPECT_EQ(Cells[3]->GetPos().y, 150);
    }

    // The whole scatter from its first row: kScatterTicks ticks, the first and the last rows checked.
    static void ScatterWhole()
    {
        int ticks = 0;
        while (Form1->Timer2->Enabled() && ticks < 1000) {
            ScatterTick();
            if (++ticks == 1) {
                Form1->Repaint();
                ExpectPlaced(kRows[0], kSolved);
            }
        }
        EXPECT_EQ(ticks, kScatterTicks);
        Form1->Repaint();
        ExpectPlaced(kRows[std::size(kRows) - 1], kSolved);
    }

    static constexpr std::array<core::TCellKind, 7> kSolved{core::ckBlack, core::ckBlack, core::ckBlack, core::ckFree,
                                                            core::ckWhite, core::ckWhite, core::ckWhite};
    static constexpr std::array<core::TCellKind, 7> kInitial{core::ckWhite, core::ckWhite, core::ckWhite, core::ckFree,
                                                             core::ckBlack, core::ckBlack, core::ckBlack};
};

TEST_F(Victory, HeadlineBlinksNineTimesThenTheSecondLineAndTheShepherdAppear)
{
    Win();
    Form1->Repaint();
    EXPECT_STREQ(Name(ShownHeadline()), Name(Headline::Hidden));
    EXPECT_FALSE(SecondLineShown());
    EXPECT_EQ(ShepherdMisses(false), 0);
    Blink();
    ExpectPlaced(kHome, kSolved);
}

TEST_F(Victory, ScatterPlacesTheSheepTickByTickAndStopsOnItsLastTick)
{
    Win();
    Blink();
    const Row* row = std::begin(kRows);
    for (int tick = 1; tick <= kScatterTicks; ++tick) {
        const bool checked = row != std::end(kRows) && row->tick == tick;
        if (checked) {
            EXPECT_EQ(ScatterX, row->x) << "tick " << tick;
            EXPECT_EQ(ScatterY, row->y) << "tick " << tick;
        }
        ScatterTick();
        EXPECT_EQ(Form1->Timer2->Enabled(), tick < kScatterTicks) << "tick " << tick;
        if (checked) {
            SCOPED_TRACE("tick " + std::to_string(tick));
            Form1->Repaint();
            ExpectPlaced(*row, kSolved);
            ++row;
        }
    }
    EXPECT_EQ(ScatterX, 0);
    EXPECT_EQ(ScatterY, 5);
    // The end state stays on screen: the red headline, the second line and the shepherd.
    EXPECT_STREQ(Name(ShownHeadline()), Name(Headline::Red));
    EXPECT_TRUE(SecondLineShown());
    EXPECT_EQ(ShepherdMisses(true), 0);
}

// New Game ends the whole victory sequence wherever it stands: nothing of it follows on the fresh
// board, however long the message loop runs, and the next victory plays it whole from its start.
struct CutCase {
    const char* name;
    int blinks;   // blink ticks before New Game (9: the blink phase is over)
    int scatters; // scatter ticks before New Game
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

class VictoryCut : public Victory, public testing::WithParamInterface<CutCase> {};

TEST_P(VictoryCut, NewGameEndsTheWholeSequenceAndTheNextVictoryPlaysItWhole)
{
    const CutCase& c = GetParam();
    Win();
    for (int tick = 1; tick <= c.blinks; ++tick)
        BlinkTick();
    for (int tick = 1; tick <= c.scatters; ++tick)
        ScatterTick();
    PressNewGame();
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_FALSE(Form1->Timer2->Enabled());

    // Well past both timers' intervals (500 and 100 ms), with the message loop running their ticks.
    const Uint64 until = SDL_GetTicks64() + 1200;
    while (SDL_GetTicks64() < until) {
        HandleWaitingMessages();
        SDL_Delay(20);
    }
    Form1->Repaint();
    EXPECT_STREQ(Name(ShownHeadline()), Name(Headline::Hidden));
    EXPECT_FALSE(SecondLineShown());
    EXPECT_EQ(ShepherdMisses(false), 0) << "the shepherd shows";
    EXPECT_EQ(ShownBoard(), "WWW.BBB");
    ExpectPlaced(kHome, kInitial);

    Win();
    Blink();
    ScatterWhole();
}

INSTANTIATE_TEST_SUITE_P(NewGame, VictoryCut,
                         testing::Values(CutCase{"DuringTheBlinks", 3, 0},
                                         CutCase{"BeforeTheLastBlink", 8, 0}, CutCase{"DuringTheScatter", 9, 75},
                                         CutCase{"OnTheScattersLastButOneTick", 9, 145}),
                         [](const testing::TestParamInfo<CutCase>& p) { return std::string(p.param.name); });

TEST_F(Victory, ASecondVictoryReplaysTheWholeSequence)
{
    for (const char* round : {"first victory", "second victory"}) {
        SCOPED_TRACE(round);
        Form1->BitBtnNewGameClick(Form1->BitBtnNewGame);
        Win();
        Blink();
        ScatterWhole();
        EXPECT_STREQ(Name(ShownHeadline()), Name(Headline::Red));
    }
}

} // namespace
