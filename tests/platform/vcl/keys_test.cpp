// A form's keys: the key codes its OnKeyDown sees on any layout, KeyPreview before the focused
// button, a taken key going no further, held keys acting once, and keys with Alt pressing no button
// but by its access key.
#include "Buttons.h"
#include "Forms.h"
#include "offscreen.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// Two buttons, the first focused, and a key handler that notes what it sees and takes what it is told.
class TKeysForm : public TForm {
public:
    TKeysForm() : TForm(nullptr)
    {
        SetClientSize(200, 60);
        Exit = Add("Exit", 10, 0);
        Exit->SetCaption("Exit");
        Retry = Add("Retry", 100, 1);
        Retry->SetKind(bkRetry); // its caption, "&Retry", marks R
        OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
            Seen.push_back({key, shift});
            EXPECT_EQ(sender, this);
            if (Take.contains(key))
                key = 0;
        };
    }
    TBitBtn* Add(const char* name, int left, int tabOrder)
    {
        auto* button = new TBitBtn(this);
        button->SetName(name);
        button->SetBounds(left, 20, 75, 25);
        button->SetTabOrder(tabOrder);
        button->OnClick = [this, button](TObject*) { ++Clicks[button->Name()]; };
        button->SetParent(this);
        return button;
    }

    struct Key {
        WORD code;
        TShiftState shift;
        friend bool operator==(const Key&, const Key&) = default;
    };
    TBitBtn* Exit;
    TBitBtn* Retry;
    std::vector<Key> Seen;
    std::set<WORD> Take;
    std::map<std::string, int> Clicks;
};

void PrintTo(const TKeysForm::Key& k, std::ostream* out)
{
    *out << "key " << k.code << " shift " << k.shift;
}

class FormKeys : public testing::Test {
protected:
    static void SetUpTestSuite() { support::StartApplication(); }
    void SetUp() override
    {
        form.SetKeyPreview(true);
        form.Show();
        support::Settle();
    }
    // A press and a release as SDL reports them: what the layout makes of the key, and where it is.
    void Push(SDL_Keycode sym, SDL_Scancode place, Uint16 mods = KMOD_NONE, bool repeat = false)
    {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = form.WindowID();
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.repeat = type == SDL_KEYDOWN && repeat;
            e.key.keysym.sym = sym;
            e.key.keysym.scancode = place;
            e.key.keysym.mod = mods;
            SDL_PushEvent(&e);
        }
        support::Settle();
    }
    void Push(SDL_Keycode sym, Uint16 mods = KMOD_NONE) { Push(sym, SDL_GetScancodeFromKey(sym), mods); }

    TKeysForm form;
};

TEST_F(FormKeys, TheHandlerSeesTheKeyCodeOfEachKeyOnAnyLayout)
{
    const struct {
        const char* what;
        SDL_Keycode sym;
        SDL_Scancode place;
        Uint16 mods;
        WORD code;
        TShiftState shift;
    } cases[] = {
        {"a digit of the top row", SDLK_3, SDL_SCANCODE_3, KMOD_NONE, '3', 0},
        {"the top row's 1 on a French layout", SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_NONE, '1', 0},
        {"the top row's 7 with Shift", SDLK_7, SDL_SCANCODE_7, KMOD_LSHIFT, '7', ssShift},
        {"the keypad's 1", SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NONE, VK_NUMPAD0 + 1, 0},
        {"the keypad's 7 with Num Lock", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, VK_NUMPAD0 + 7, 0},
        {"the keypad's 0", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, VK_NUMPAD0, 0},
        {"a letter with Ctrl", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL, 'Z', ssCtrl},
        {"a letter on a French layout", SDLK_z, SDL_SCANCODE_W, KMOD_RCTRL, 'Z', ssCtrl},
        {"a Cyrillic letter takes its key's Latin one", 0x044F /* я */, SDL_SCANCODE_Z, KMOD_LCTRL, 'Z', ssCtrl},
        {"a letter with Alt", SDLK_r, SDL_SCANCODE_R, KMOD_LALT, 'R', ssAlt},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, VK_BACK, 0},
        {"the keypad's Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, VK_RETURN, 0},
        {"Escape with Ctrl and Shift", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LCTRL | KMOD_RSHIFT, VK_ESCAPE,
         ssCtrl | ssShift},
    };
    form.Take = {'1', '3', '7', 'R', 'Z', VK_NUMPAD0, VK_NUMPAD0 + 1, VK_NUMPAD0 + 7, VK_BACK, VK_RETURN, VK_ESCAPE};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.Seen.clear();
        Push(c.sym, c.place, c.mods);
        EXPECT_EQ(form.Seen, (std::vector<TKeysForm::Key>{{c.code, c.shift}}));
    }
    // A key with no code here reaches no handler; the taken ones went no further (Alt+R included).
    form.Seen.clear();
    Push(SDLK_F5, SDL_SCANCODE_F5);
    EXPECT_TRUE(form.Seen.empty());
    EXPECT_TRUE(form.Clicks.empty());
}

TEST_F(FormKeys, ATakenKeyGoesNoFurtherAndAnOtherReachesTheFocusedButton)
{
    form.Take = {VK_SPACE};
    Push(SDLK_SPACE);
    EXPECT_TRUE(form.Clicks.empty()) << "the focused button took a key the form had taken";
    form.Take.clear();
    Push(SDLK_SPACE);
    Push(SDLK_RETURN);
    EXPECT_EQ(form.Clicks, (std::map<std::string, int>{{"Exit", 2}}));
    EXPECT_EQ(form.Seen.size(), 3u);
}

TEST_F(FormKeys, WithoutKeyPreviewTheFormSeesKeysOnlyWhileNoControlHasTheFocus)
{
    form.SetKeyPreview(false);
    Push(SDLK_1);
    EXPECT_TRUE(form.Seen.empty());
    form.SetActiveControl(nullptr);
    Push(SDLK_1);
    EXPECT_EQ(form.Seen, (std::vector<TKeysForm::Key>{{'1', 0}}));
}

TEST_F(FormKeys, AHeldKeyActsOnce)
{
    Push(SDLK_1, SDL_SCANCODE_1, KMOD_NONE, true);
    Push(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, true);
    Push(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, true);
    EXPECT_TRUE(form.Seen.empty());
    EXPECT_TRUE(form.Clicks.empty());
}

// On the desktop this library stands in for, a key pressed with Alt held is a system key: the form
// hears it, but it presses a button only as that button's access key.
TEST_F(FormKeys, KeysWithAltPressNoButtonButByItsAccessKey)
{
    form.Exit->SetCancel(true); // Escape would press it
    for (TBitBtn* focused : {form.Exit, form.Retry}) {
        SCOPED_TRACE(focused->Name() + " focused");
        form.SetActiveControl(focused);
        for (SDL_Keycode key : {SDLK_SPACE, SDLK_RETURN, SDLK_KP_ENTER, SDLK_ESCAPE, SDLK_TAB})
            for (Uint16 alt : {KMOD_LALT, KMOD_RALT}) {
                SCOPED_TRACE(SDL_GetKeyName(key));
                Push(key, alt);
                EXPECT_TRUE(form.Clicks.empty());
                EXPECT_EQ(form.ActiveControl(), focused) << "the focus moved";
            }
        Push(SDLK_r, KMOD_LALT);
        EXPECT_EQ(form.Clicks, (std::map<std::string, int>{{"Retry", 1}}));
        EXPECT_EQ(form.ActiveControl(), focused) << "an access key clicks without moving the focus";
        form.Clicks.clear();
    }
    // Without Alt the same keys still press, as they always did.
    Push(SDLK_ESCAPE);
    Push(SDLK_SPACE);
    EXPECT_EQ(form.Clicks, (std::map<std::string, int>{{"Exit", 1}, {"Retry", 1}}));
}

} // namespace
