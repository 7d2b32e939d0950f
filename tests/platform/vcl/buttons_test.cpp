// Buttons and message boxes: focus ring and Tab, keys that click, access keys, where a click counts,
// and ShowMessage's modal box.
#include "Buttons.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "offscreen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// Three buttons in a row; creation order differs from tab order, so focus follows TabOrder.
class TButtonsForm : public TForm {
public:
    // Tab order runs Second, First, Retry, while creation and position run First, Second, Retry. A
    // form that followed either of those instead would fail the focus tests.
    TButtonsForm() : TForm(nullptr)
    {
        SetClientSize(300, 60);
        SetColor(clGreen);
        First = Add("First", 10, 1);
        Second = Add("Second", 100, 0);
        Retry = Add("", 190, 2);
        // Retry gets no caption from Add; its kind supplies one with R marked, which the access
        // key test relies on.
        Retry->SetKind(bkRetry);
    }
    TBitBtn* Add(const char* caption, int left, int tabOrder)
    {
        auto* button = new TBitBtn(this);
        // Each button needs a name, even the one without a caption, because clicks are counted by
        // name.
        button->SetName(*caption != '\0' ? caption : "Retry");
        if (*caption != '\0')
            button->SetCaption(caption);
        button->SetBounds(left, 20, 75, 25);
        button->SetTabOrder(tabOrder);
        // The increment creates the entry on the first click, so an empty map means that no button
        // has clicked.
        button->OnClick = [this, button](TObject*) { ++Clicks[button->Name()]; };
        button->SetParent(this);
        return button;
    }
    TBitBtn* First;
    TBitBtn* Second;
    TBitBtn* Retry;
    std::map<std::string, int> Clicks;
};

class Buttons : public testing::Test {
protected:
    // The application is started once for the suite, while each test gets a new form of its own,
    // so focus and clicks do not carry over.
    static void SetUpTestSuite() { support::StartApplication(); }
    void SetUp() override { form.Show(); }

    // The dotted focus ring: black dots along the button's inner left edge, clear of glyph and text.
    bool RingDrawn(const TBitBtn& b)
    {
        // Walks down a column instead of testing one point, because a dotted line has gaps. For a
        // button at top 20 and 25 high, rows 24 to 40 are looked at, and one black pixel is
        // enough.
        for (int y = b.Top() + 4; y < b.Top() + b.Height() - 4; ++y)
            if (support::PixelAt(form, b.Left() + 4, y) == 0x000000)
                return true;
        return false;
    }
    // The name of the one button showing the focus ring, or a note of what is wrong.
    std::string RingOn()
    {
        std::string on;
        // Looks at all three buttons and joins the names, so two rings at once read "First and
        // Retry" and fail the comparison instead of passing on the first match.
        for (const TBitBtn* b : {form.First, form.Second, form.Retry})
            if (RingDrawn(*b))
                on += on.empty() ? b->Name() : " and " + b->Name();
        return on.empty() ? "none" : on;
    }
    // Queues the key and lets the form handle it before returning. Mouse below only queues, so its
    // callers must settle before they look at the result.
    void Key(SDL_Keycode key, Uint16 mods = KMOD_NONE)
    {
        support::QueueKey(form.WindowID(), key, mods);
        support::Settle();
    }
    void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        support::QueueMouse(form, type, x, y, button);
    }

    TButtonsForm form;
};

TEST_F(Buttons, TheFirstInTabOrderHasTheFocusRingAtStart)
{
    EXPECT_EQ(RingOn(), "Second");
}

TEST_F(Buttons, TabMovesTheFocusInTabOrderAndShiftTabBack)
{
    // Starts from Second, which has tab order 0. The third Tab wraps from Retry back to Second,
    // and the first Shift+Tab wraps the other way.
    const struct {
        Uint16 mods;
        const char* focused;
    } steps[] = {{KMOD_NONE, "First"}, {KMOD_NONE, "Retry"}, {KMOD_NONE, "Second"}, {KMOD_SHIFT, "Retry"},
                 {KMOD_SHIFT, "First"}};
    for (const auto& step : steps) {
        Key(SDLK_TAB, step.mods);
        EXPECT_EQ(RingOn(), step.focused);
    }
    EXPECT_TRUE(form.Clicks.empty());
}

TEST_F(Buttons, SpaceAndEnterClickTheFocusedButton)
{
    for (SDL_Keycode key : {SDLK_SPACE, SDLK_RETURN, SDLK_KP_ENTER}) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        // Cleared for each key, so that every key has to give exactly one click and a missing one
        // cannot hide in a running total.
        form.Clicks.clear();
        Key(key);
        EXPECT_EQ(form.Clicks, (std::map<std::string, int>{{"Second", 1}}));
    }
}

TEST_F(Buttons, AltAndTheUnderlinedLetterClickItsButton)
{
    // Comparing the whole map also catches a click that lands on the wrong button.
    const struct {
        SDL_Keycode key;
        Uint16 mods;
        std::map<std::string, int> clicks;
    } cases[] = {
        {SDLK_r, KMOD_LALT, {{"Retry", 1}}},
        {SDLK_r, KMOD_NONE, {}},  // without Alt a letter is no access key
        {SDLK_f, KMOD_LALT, {}},  // "First" marks no letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + (c.mods != 0 ? " with Alt" : ""));
        form.Clicks.clear();
        Key(c.key, c.mods);
        EXPECT_EQ(form.Clicks, c.clicks);
    }
    EXPECT_EQ(RingOn(), "Second") << "an access key clicks without moving the focus";
}

TEST_F(Buttons, AClickCountsOnlyWhenReleasedOverTheButton)
{
    const TBitBtn& b = *form.First;
    // The outside point is 35 below the top of a button 25 high, so it misses the button by 10
    // pixels yet, at y 55, is still inside the form's 60.
    const int inX = b.Left() + 30, inY = b.Top() + 12, outX = b.Left() + 30, outY = b.Top() + 35;
    const struct {
        const char* name;
        int downX, downY, upX, upY;
        bool leaveAndReturn;
        Uint8 button;
        int clicks;
    } cases[] = {
        {"press and release on it", inX, inY, inX, inY, false, SDL_BUTTON_LEFT, 1},
        {"released beside it", inX, inY, outX, outY, false, SDL_BUTTON_LEFT, 0},
        {"pressed beside it", outX, outY, inX, inY, false, SDL_BUTTON_LEFT, 0},
        {"moved off and back before the release", inX, inY, inX, inY, true, SDL_BUTTON_LEFT, 1},
        {"right button", inX, inY, inX, inY, false, SDL_BUTTON_RIGHT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.Clicks.clear();
        Mouse(SDL_MOUSEBUTTONDOWN, c.downX, c.downY, c.button);
        if (c.leaveAndReturn) {
            Mouse(SDL_MOUSEMOTION, outX, outY);
            Mouse(SDL_MOUSEMOTION, inX, inY);
        }
        Mouse(SDL_MOUSEBUTTONUP, c.upX, c.upY, c.button);
        support::Settle();
        // Indexing adds a zero entry when nothing clicked, so the comparison also works for the
        // cases that expect 0. The clear at the top of the loop removes it again.
        EXPECT_EQ(form.Clicks["First"], c.clicks);
    }
}

TEST_F(Buttons, APressGivesTheButtonTheFocus)
{
    // Retry is pressed because it does not have the focus at the start; pressing Second would
    // prove nothing.
    Mouse(SDL_MOUSEBUTTONDOWN, form.Retry->Left() + 5, form.Retry->Top() + 5);
    Mouse(SDL_MOUSEBUTTONUP, form.Retry->Left() + 5, form.Retry->Top() + 5);
    support::Settle();
    EXPECT_EQ(RingOn(), "Retry");
}

// ---- A press that loses the focus or the pointer before its release

enum class Step { SpaceDown, SpaceUp, Tab, MouseDown, MouseUp, FocusLost, SdlReleasesKeysAndFocusLost };

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct LostPressCase {
    const char* name;
    std::vector<Step> steps;
    int clicks; // on any button
};

void PrintTo(const LostPressCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes the parameter interface alone because Buttons is already a testing::Test; TestWithParam
// would bring in a second one.
class LostPress : public Buttons, public testing::WithParamInterface<LostPressCase> {
protected:
    // Plays one step and settles, so the form has dealt with each event before the next arrives.
    // Press and release are separate steps so that a Tab or a loss of focus can come between them.
    void Do(Step step)
    {
        // The mouse presses the button that has the focus at start, the one Space presses.
        const TBitBtn& b = *form.Second;
        const int x = b.Left() + 30, y = b.Top() + 12;
        switch (step) {
        case Step::SpaceDown:
        case Step::SpaceUp:
            PushKey(step == Step::SpaceDown ? SDL_KEYDOWN : SDL_KEYUP, SDLK_SPACE);
            break;
        case Step::Tab:
            support::QueueKey(form.WindowID(), SDLK_TAB);
            break;
        case Step::MouseDown:
            Mouse(SDL_MOUSEBUTTONDOWN, x, y);
            break;
        case Step::MouseUp:
            Mouse(SDL_MOUSEBUTTONUP, x, y);
            break;
        case Step::SdlReleasesKeysAndFocusLost:
            // What SDL queues when another program takes the keyboard: a release of every held key,
            // then the loss of focus.
            PushKey(SDL_KEYUP, SDLK_SPACE);
            // The key release queued above goes first and the loss of focus follows, so the button
            // meets the release while its window still counts as focused.
            [[fallthrough]];
        case Step::FocusLost: {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = form.WindowID();
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            SDL_PushEvent(&e);
            break;
        }
        }
        support::Settle();
    }
    // Queues half a keystroke. The zeroed event leaves repeat and modifiers at none, so a press
    // counts as a fresh one.
    void PushKey(Uint32 type, SDL_Keycode key)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = form.WindowID();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
    }
    // Drawn sunk: the pressed look's grey inner edge instead of the raised white one.
    bool Sunk(const TBitBtn& b) { return support::PixelAt(form, b.Left() + 1, b.Top() + 1) == 0x808080; }
};

TEST_P(LostPress, NoButtonStaysPressedAndNoneClicks)
{
    for (Step step : GetParam().steps)
        Do(step);
    // Counts clicks on all buttons, because after a Tab the release reaches another button than
    // the press did.
    int clicks = 0;
    for (const auto& [name, count] : form.Clicks)
        clicks += count;
    EXPECT_EQ(clicks, GetParam().clicks);
    // A button can stay down without any click to show for it, so the drawing is checked as well.
    for (const TBitBtn* b : {form.First, form.Second, form.Retry})
        EXPECT_FALSE(Sunk(*b)) << b->Name() << " is drawn pressed";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, LostPress,
    testing::Values(
        // Each of these clicks once: the test sees a click when there is one.
        LostPressCase{"SpaceReleased", {Step::SpaceDown, Step::SpaceUp}, 1},
        LostPressCase{"MouseReleased", {Step::MouseDown, Step::MouseUp}, 1},
        // Space held on Second, Tab to First, Space released; Tab back and a later release alone.
        LostPressCase{"SpaceHeldOverTab", {Step::SpaceDown, Step::Tab, Step::SpaceUp, Step::Tab, Step::Tab, Step::SpaceUp}, 0},
        LostPressCase{"SpaceHeldOverTabAndBack", {Step::SpaceDown, Step::Tab, Step::Tab, Step::Tab, Step::SpaceUp}, 0},
        LostPressCase{"MouseHeldOverTab", {Step::MouseDown, Step::Tab, Step::MouseUp}, 0},
        LostPressCase{"SpaceHeldWhenAnotherProgramTakesTheKeyboard", {Step::SpaceDown, Step::SdlReleasesKeysAndFocusLost}, 0},
        LostPressCase{"MouseHeldWhenTheWindowLosesTheFocus", {Step::MouseDown, Step::FocusLost, Step::MouseUp}, 0}),
    [](const testing::TestParamInfo<LostPressCase>& p) { return std::string(p.param.name); });

// ---- ShowMessage

class MessageBoxClose : public Buttons, public testing::WithParamInterface<SDL_Keycode> {};

// ShowMessage does not return until its box is closed, so the look inside the box and the key that
// closes it must come from a timer. The closer notes what it sees and then queues the key under
// test; the checks follow once the box has gone.
TEST_P(MessageBoxClose, IsModalWhileTimersTickAndCarriesTheTitle)
{
    const TBitBtn& target = *form.First;
    const int x = target.Left() + 30, y = target.Top() + 12;
    // Without a box, the same press clicks.
    support::Click(form, x, y);
    ASSERT_EQ(form.Clicks["First"], 1);
    form.Clicks.clear();

    int ticks = 0;
    TTimer ticker(nullptr);
    ticker.SetInterval(20);
    ticker.OnTimer = [&](TObject*) { ++ticks; };

    // Holds copies and a window id, not a pointer to the box, because it is read after the box has
    // closed.
    struct {
        bool up = false;
        std::string title, text;
        int ticks = 0;
        Uint32 window = 0;
    } seen;
    TTimer closer(nullptr);
    closer.SetInterval(200);
    closer.OnTimer = [&](TObject*) {
        // Switches itself off first, so it acts once and queues a single key.
        closer.SetEnabled(false);
        // With no box up, seen.up stays false and the test reports that below.
        if (Application->ModalForms().empty())
            return;
        TForm* box = Application->ModalForms().back();
        seen.up = box->Showing();
        seen.window = box->WindowID();
        seen.title = SDL_GetWindowTitle(SDL_GetWindowFromID(box->WindowID()));
        // If the box held several labels, the text of the last one would be kept.
        for (TControl* c : box->Controls())
            if (auto* label = dynamic_cast<TLabel*>(c))
                seen.text = label->Caption();
        // Taken while the box is up, since ticks may still grow after it closes. At 20 ms against
        // the closer's 200 about ten ticks are due, but the test asks for only one, so a slow
        // machine does not fail it.
        seen.ticks = ticks;
        support::QueueKey(box->WindowID(), GetParam());
    };
    ticker.SetEnabled(true);
    closer.SetEnabled(true);

    // It has to be queued before ShowMessage, which holds up this function until the box closes.
    support::QueueClick(form, x, y); // arrives while the box is up
    ShowMessage("Sheep counted.");
    ticker.SetEnabled(false);
    // Lets through whatever is still queued, so a press that was merely put off until the box
    // closed would be counted too.
    support::Settle();

    EXPECT_TRUE(seen.up) << "no box was up";
    EXPECT_EQ(seen.title, " Vusk ");
    EXPECT_EQ(seen.text, "Sheep counted.");
    EXPECT_GE(seen.ticks, 1) << "timers stopped under the box";
    EXPECT_TRUE(form.Clicks.empty()) << "the main window took a press under the box";
    // SDL gives null for an id that no window has, so this shows that the window was destroyed and
    // not just hidden.
    EXPECT_EQ(SDL_GetWindowFromID(seen.window), nullptr) << "the box's window is still there";
}

INSTANTIATE_TEST_SUITE_P(Keys, MessageBoxClose, testing::Values(SDLK_RETURN, SDLK_ESCAPE, SDLK_SPACE),
                         [](const testing::TestParamInfo<SDL_Keycode>& key) {
                             // Any key other than the first two is named Space, so a fourth key
                             // needs its own branch; otherwise two tests would share a name.
                             return std::string(key.param == SDLK_RETURN   ? "Return"
                                                : key.param == SDLK_ESCAPE ? "Escape"
                                                                            : "Space");
                         });

} // namespace
