// Message timers: when they are due, what enabling and disabling do, merged late ticks, and a
// handler that throws.
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "offscreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vcl;

// A pixel of black anti-aliased text: every channel well below the grey of the box's face.
bool IsDark(std::uint32_t rgb)
{
    return (rgb >> 16 & 0xFF) < 96 && (rgb >> 8 & 0xFF) < 96 && (rgb & 0xFF) < 96;
}

class Timers : public testing::Test {
protected:
    static void SetUpTestSuite() { support::StartApplication(); }
    void SetUp() override
    {
        timer.SetEnabled(false);
        timer.OnTimer = [this](TObject*) { ticks.push_back(SDL_GetTicks64()); };
    }

    TTimer timer{nullptr};
    std::vector<Uint64> ticks; // when each tick ran
};

TEST_F(Timers, FirstTickIsDueOneIntervalAfterEnabling)
{
    timer.SetInterval(250);
    SDL_Delay(20); // a due time counted from before the enabling would now be early
    const Uint64 before = SDL_GetTicks64();
    timer.SetEnabled(true);
    const Uint64 after = SDL_GetTicks64();
    EXPECT_GE(timer.DueAt(), before + 250);
    EXPECT_LE(timer.DueAt(), after + 250);
}

TEST_F(Timers, EnablingAnEnabledTimerChangesNothing)
{
    timer.SetInterval(250);
    timer.SetEnabled(true);
    const Uint64 due = timer.DueAt();
    SDL_Delay(20);
    timer.SetEnabled(true);
    EXPECT_EQ(timer.DueAt(), due);
}

TEST_F(Timers, DisablingStopsTheTicks)
{
    timer.SetInterval(20);
    timer.SetEnabled(true);
    SDL_Delay(30);
    support::Settle();
    ASSERT_EQ(ticks.size(), 1u) << "an enabled, due timer must tick";

    timer.SetEnabled(false);
    SDL_Delay(70);
    support::Settle();
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(Timers, ALateTimerFiresOnceAndIsDueAgainOneIntervalLater)
{
    timer.SetInterval(40);
    timer.SetEnabled(true);
    // The thread is busy for three and a half intervals: three ticks are missed.
    SDL_Delay(140);
    const Uint64 before = SDL_GetTicks64();
    support::Settle();
    const Uint64 after = SDL_GetTicks64();
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_GE(timer.DueAt(), before + 40);
    EXPECT_LE(timer.DueAt(), after + 40);

    // The missed ticks are not queued: the loop waits for the new due time before the next one.
    const Uint64 due = timer.DueAt();
    while (ticks.size() < 2)
        Application->HandleMessage();
    EXPECT_GE(ticks[1], due);
}

TEST_F(Timers, AHandlerThatThrowsIsShownInTheErrorBoxAndTheLoopGoesOn)
{
    timer.SetInterval(10);
    timer.OnTimer = [this](TObject*) {
        timer.SetEnabled(false);
        throw Exception("the tick failed");
    };

    // Runs while the box is up (timers keep ticking under it): reads the box, then presses Enter on it.
    struct Seen {
        bool box = false;
        std::string title;
        std::string text;
        bool textDrawn = false;
    } seen;
    TTimer watcher(nullptr);
    watcher.SetInterval(80);
    watcher.OnTimer = [&](TObject*) {
        watcher.SetEnabled(false);
        if (Application->ModalForms().empty())
            return;
        TForm* box = Application->ModalForms().back();
        seen.box = box->Showing();
        seen.title = SDL_GetWindowTitle(SDL_GetWindowFromID(box->WindowID()));
        for (TControl* c : box->Controls())
            if (auto* label = dynamic_cast<TLabel*>(c)) {
                seen.text = label->Caption();
                const int b = box->BorderWidth();
                for (int y = label->Top(); y < label->Top() + label->Height(); ++y)
                    for (int x = label->Left(); x < label->Left() + label->Width(); ++x)
                        seen.textDrawn = seen.textDrawn || IsDark(support::PixelAt(*box, b + x, b + y));
            }
        support::QueueKey(box->WindowID(), SDLK_RETURN);
    };
    // Ticks after the box has gone, in the same loop.
    int later = 0;
    TTimer after(nullptr);
    after.SetInterval(150);
    after.OnTimer = [&](TObject*) { ++later; };

    testing::internal::CaptureStderr();
    timer.SetEnabled(true);
    watcher.SetEnabled(true);
    after.SetEnabled(true);
    EXPECT_NO_THROW({
        while (later == 0)
            Application->HandleMessage();
    });
    const std::string stderrText = testing::internal::GetCapturedStderr();
    after.SetEnabled(false);

    EXPECT_TRUE(seen.box) << "no error box was up";
    EXPECT_EQ(seen.title, " Vusk ");
    EXPECT_EQ(seen.text, "the tick failed");
    EXPECT_TRUE(seen.textDrawn);
    EXPECT_NE(stderrText.find("the tick failed"), std::string::npos) << stderrText;
    EXPECT_TRUE(Application->ModalForms().empty()) << "the box is still up";
    EXPECT_FALSE(Application->Terminated());
}

} // namespace
