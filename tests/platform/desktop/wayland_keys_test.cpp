// What the game hears of a key on Wayland: SDL's scancode for the evdev code, the key code the
// layout gives it, and which modifier it is.
#include "WaylandKeys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

struct Key {
    const char* name;
    std::uint32_t evdev;
    std::uint32_t unshifted; // the layout's keysym on the key's first level
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    SDL_Keymod modifier;
};

void PrintTo(const Key& c, std::ostream* out)
{
    *out << c.name;
}

class WaylandKey : public testing::TestWithParam<Key> {};

TEST_P(WaylandKey, HasSdlsNames)
{
    const Key& key = GetParam();
    const SDL_Scancode scancode = vcl::ScancodeOfEvdev(key.evdev);
    EXPECT_EQ(scancode, key.scancode);
    EXPECT_EQ(vcl::KeycodeOf(scancode, key.unshifted), key.keycode);
    EXPECT_EQ(vcl::ModifierOf(scancode), key.modifier);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WaylandKey,
    testing::Values(
        // The keys the game listens to, on a US layout.
        Key{"Tab", KEY_TAB, XKB_KEY_Tab, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE},
        Key{"Space", KEY_SPACE, XKB_KEY_space, SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE},
        Key{"Return", KEY_ENTER, XKB_KEY_Return, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE},
        Key{"KeypadEnter", KEY_KPENTER, XKB_KEY_KP_Enter, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE},
        Key{"Escape", KEY_ESC, XKB_KEY_Escape, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE},
        Key{"R", KEY_R, XKB_KEY_r, SDL_SCANCODE_R, SDLK_r, KMOD_NONE},
        Key{"LeftAlt", KEY_LEFTALT, XKB_KEY_Alt_L, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT},
        Key{"RightShift", KEY_RIGHTSHIFT, XKB_KEY_Shift_R, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT},
        Key{"RightCtrl", KEY_RIGHTCTRL, XKB_KEY_Control_R, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL},
        Key{"F12", KEY_F12, XKB_KEY_F12, SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE},
        Key{"Left", KEY_LEFT, XKB_KEY_Left, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE},
        Key{"Keypad7", KEY_KP7, XKB_KEY_KP_Home, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE},
        // A key that types gives the layout's character, lower case, as SDL's own drivers do.
        Key{"AzertyA", KEY_Q, XKB_KEY_a, SDL_SCANCODE_Q, SDLK_a, KMOD_NONE},
        Key{"RussianKa", KEY_R, XKB_KEY_Cyrillic_ka, SDL_SCANCODE_R, 0x043A, KMOD_NONE},
        Key{"GermanSharpS", KEY_MINUS, XKB_KEY_ssharp, SDL_SCANCODE_MINUS, 0x00DF, KMOD_NONE},
        Key{"ShiftedLayoutLetter", KEY_W, XKB_KEY_Z, SDL_SCANCODE_W, SDLK_z, KMOD_NONE},
        // No printable character on the key: the US key's.
        Key{"DeadKey", KEY_LEFTBRACE, XKB_KEY_dead_diaeresis, SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET,
            KMOD_NONE},
        Key{"NoKeymap", KEY_SLASH, 0, SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_NONE},
        Key{"IsoKey", KEY_102ND, XKB_KEY_less, SDL_SCANCODE_NONUSBACKSLASH, '<', KMOD_NONE},
        // Codes beyond the table.
        Key{"Unknown", KEY_MAX, 0, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE},
        Key{"Zero", 0, 0, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
