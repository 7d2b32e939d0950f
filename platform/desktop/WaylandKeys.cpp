// The evdev-to-scancode table and the layout's key codes, for the keys of a PC keyboard.
#include "WaylandKeys.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <array>

namespace vcl {
namespace {

// One key under both numberings. The pairs are only read by MakeTable; lookups go through the
// table it builds.
struct TKeyName {
    std::uint16_t Evdev;
    SDL_Scancode Scancode;
};

// The keys of a PC keyboard, its keypad and its media keys; SDL's scancodes follow the USB usage
// table, evdev codes the old PC scan set, so there is no formula.
constexpr TKeyName kKeys[] = {
    {KEY_ESC, SDL_SCANCODE_ESCAPE}, {KEY_1, SDL_SCANCODE_1}, {KEY_2, SDL_SCANCODE_2}, {KEY_3, SDL_SCANCODE_3},
    {KEY_4, SDL_SCANCODE_4}, {KEY_5, SDL_SCANCODE_5}, {KEY_6, SDL_SCANCODE_6}, {KEY_7, SDL_SCANCODE_7},
    {KEY_8, SDL_SCANCODE_8}, {KEY_9, SDL_SCANCODE_9}, {KEY_0, SDL_SCANCODE_0}, {KEY_MINUS, SDL_SCANCODE_MINUS},
    {KEY_EQUAL, SDL_SCANCODE_EQUALS}, {KEY_BACKSPACE, SDL_SCANCODE_BACKSPACE}, {KEY_TAB, SDL_SCANCODE_TAB},
    {KEY_Q, SDL_SCANCODE_Q}, {KEY_W, SDL_SCANCODE_W}, {KEY_E, SDL_SCANCODE_E}, {KEY_R, SDL_SCANCODE_R},
    {KEY_T, SDL_SCANCODE_T}, {KEY_Y, SDL_SCANCODE_Y}, {KEY_U, SDL_SCANCODE_U}, {KEY_I, SDL_SCANCODE_I},
    {KEY_O, SDL_SCANCODE_O}, {KEY_P, SDL_SCANCODE_P}, {KEY_LEFTBRACE, SDL_SCANCODE_LEFTBRACKET},
    {KEY_RIGHTBRACE, SDL_SCANCODE_RIGHTBRACKET}, {KEY_ENTER, SDL_SCANCODE_RETURN}, {KEY_LEFTCTRL, SDL_SCANCODE_LCTRL},
    {KEY_A, SDL_SCANCODE_A}, {KEY_S, SDL_SCANCODE_S}, {KEY_D, SDL_SCANCODE_D}, {KEY_F, SDL_SCANCODE_F},
    {KEY_G, SDL_SCANCODE_G}, {KEY_H, SDL_SCANCODE_H}, {KEY_J, SDL_SCANCODE_J}, {KEY_K, SDL_SCANCODE_K},
    {KEY_L, SDL_SCANCODE_L}, {KEY_SEMICOLON, SDL_SCANCODE_SEMICOLON}, {KEY_APOSTROPHE, SDL_SCANCODE_APOSTROPHE},
    {KEY_GRAVE, SDL_SCANCODE_GRAVE}, {KEY_LEFTSHIFT, SDL_SCANCODE_LSHIFT}, {KEY_BACKSLASH, SDL_SCANCODE_BACKSLASH},
    {KEY_Z, SDL_SCANCODE_Z}, {KEY_X, SDL_SCANCODE_X}, {KEY_C, SDL_SCANCODE_C}, {KEY_V, SDL_SCANCODE_V},
    {KEY_B, SDL_SCANCODE_B}, {KEY_N, SDL_SCANCODE_N}, {KEY_M, SDL_SCANCODE_M}, {KEY_COMMA, SDL_SCANCODE_COMMA},
    {KEY_DOT, SDL_SCANCODE_PERIOD}, {KEY_SLASH, SDL_SCANCODE_SLASH}, {KEY_RIGHTSHIFT, SDL_SCANCODE_RSHIFT},
    {KEY_KPASTERISK, SDL_SCANCODE_KP_MULTIPLY}, {KEY_LEFTALT, SDL_SCANCODE_LALT}, {KEY_SPACE, SDL_SCANCODE_SPACE},
    {KEY_CAPSLOCK, SDL_SCANCODE_CAPSLOCK}, {KEY_F1, SDL_SCANCODE_F1}, {KEY_F2, SDL_SCANCODE_F2},
    {KEY_F3, SDL_SCANCODE_F3}, {KEY_F4, SDL_SCANCODE_F4}, {KEY_F5, SDL_SCANCODE_F5}, {KEY_F6, SDL_SCANCODE_F6},
    {KEY_F7, SDL_SCANCODE_F7}, {KEY_F8, SDL_SCANCODE_F8}, {KEY_F9, SDL_SCANCODE_F9}, {KEY_F10, SDL_SCANCODE_F10},
    {KEY_NUMLOCK, SDL_SCANCODE_NUMLOCKCLEAR}, {KEY_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK},
    {KEY_KP7, SDL_SCANCODE_KP_7}, {KEY_KP8, SDL_SCANCODE_KP_8}, {KEY_KP9, SDL_SCANCODE_KP_9},
    {KEY_KPMINUS, SDL_SCANCODE_KP_MINUS}, {KEY_KP4, SDL_SCANCODE_KP_4}, {KEY_KP5, SDL_SCANCODE_KP_5},
    {KEY_KP6, SDL_SCANCODE_KP_6}, {KEY_KPPLUS, SDL_SCANCODE_KP_PLUS}, {KEY_KP1, SDL_SCANCODE_KP_1},
    {KEY_KP2, SDL_SCANCODE_KP_2}, {KEY_KP3, SDL_SCANCODE_KP_3}, {KEY_KP0, SDL_SCANCODE_KP_0},
    {KEY_KPDOT, SDL_SCANCODE_KP_PERIOD}, {KEY_102ND, SDL_SCANCODE_NONUSBACKSLASH}, {KEY_F11, SDL_SCANCODE_F11},
    {KEY_F12, SDL_SCANCODE_F12}, {KEY_KPENTER, SDL_SCANCODE_KP_ENTER}, {KEY_RIGHTCTRL, SDL_SCANCODE_RCTRL},
    {KEY_KPSLASH, SDL_SCANCODE_KP_DIVIDE}, {KEY_SYSRQ, SDL_SCANCODE_PRINTSCREEN}, {KEY_RIGHTALT, SDL_SCANCODE_RALT},
    {KEY_HOME, SDL_SCANCODE_HOME}, {KEY_UP, SDL_SCANCODE_UP}, {KEY_PAGEUP, SDL_SCANCODE_PAGEUP},
    {KEY_LEFT, SDL_SCANCODE_LEFT}, {KEY_RIGHT, SDL_SCANCODE_RIGHT}, {KEY_END, SDL_SCANCODE_END},
    {KEY_DOWN, SDL_SCANCODE_DOWN}, {KEY_PAGEDOWN, SDL_SCANCODE_PAGEDOWN}, {KEY_INSERT, SDL_SCANCODE_INSERT},
    {KEY_DELETE, SDL_SCANCODE_DELETE}, {KEY_MUTE, SDL_SCANCODE_MUTE}, {KEY_VOLUMEDOWN, SDL_SCANCODE_VOLUMEDOWN},
    {KEY_VOLUMEUP, SDL_SCANCODE_VOLUMEUP}, {KEY_POWER, SDL_SCANCODE_POWER}, {KEY_KPEQUAL, SDL_SCANCODE_KP_EQUALS},
    {KEY_PAUSE, SDL_SCANCODE_PAUSE}, {KEY_KPCOMMA, SDL_SCANCODE_KP_COMMA}, {KEY_LEFTMETA, SDL_SCANCODE_LGUI},
    {KEY_RIGHTMETA, SDL_SCANCODE_RGUI}, {KEY_COMPOSE, SDL_SCANCODE_APPLICATION}, {KEY_MENU, SDL_SCANCODE_MENU},
    {KEY_F13, SDL_SCANCODE_F13}, {KEY_F14, SDL_SCANCODE_F14}, {KEY_F15, SDL_SCANCODE_F15},
    {KEY_F16, SDL_SCANCODE_F16}, {KEY_F17, SDL_SCANCODE_F17}, {KEY_F18, SDL_SCANCODE_F18},
    {KEY_F19, SDL_SCANCODE_F19}, {KEY_F20, SDL_SCANCODE_F20}, {KEY_F21, SDL_SCANCODE_F21},
    {KEY_F22, SDL_SCANCODE_F22}, {KEY_F23, SDL_SCANCODE_F23}, {KEY_F24, SDL_SCANCODE_F24},
};

// The highest code in kKeys, and so the size of the table. A key with a higher code needs this
// raised: MakeTable would write past the end, which the compiler refuses in a constant expression.
constexpr std::uint32_t kLastEvdev = KEY_F24;

// Turns the pairs into an array indexed by evdev code, so that a lookup is one read instead of a
// search. If a code were listed twice, the later pair would win.
constexpr std::array<SDL_Scancode, kLastEvdev + 1> MakeTable()
{
    // Zeroed, and zero is SDL_SCANCODE_UNKNOWN: codes that kKeys leaves out come back as unknown
    // keys.
    std::array<SDL_Scancode, kLastEvdev + 1> table{};
    for (const TKeyName& key : kKeys)
        table[key.Evdev] = key.Scancode;
    return table;
}

constexpr std::array<SDL_Scancode, kLastEvdev + 1> kTable = MakeTable();

// The US characters on the keys that type, SDL_SCANCODE_A to SDL_SCANCODE_SLASH; 0 where the key
// does not type (Return, Escape, Backspace, Tab, Space have key codes of their own).
constexpr char kUsCharacters[] = "abcdefghijklmnopqrstuvwxyz1234567890\0\0\0\0\0-=[]\\#;'`,./";

} // namespace

// Takes the plain evdev code, not xkb's, which is 8 higher: KEY_A is 30, and passing 38 would give
// the L key.
SDL_Scancode ScancodeOfEvdev(std::uint32_t code)
{
    // The range is tested before the table is read, so any number may be passed.
    return code <= kLastEvdev ? kTable[code] : SDL_SCANCODE_UNKNOWN;
}

// Gives the key code by what the layout types without Shift, where the key types at all: the key
// at SDL_SCANCODE_Q gives 'a' on a French layout. `unshifted` is an xkb keysym, 0 when there is
// none. Other keys get a code that depends on the scancode alone.
SDL_Keycode KeycodeOf(SDL_Scancode scancode, std::uint32_t unshifted)
{
    // The range test must come first, as it keeps the index inside the string. The extra key of
    // ISO keyboards lies beyond SDL_SCANCODE_SLASH, so it is named on its own.
    const bool types = (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_SLASH &&
                        kUsCharacters[scancode - SDL_SCANCODE_A] != '\0') ||
                       scancode == SDL_SCANCODE_NONUSBACKSLASH;
    if (types) {
        // SDL names letter keys by their small letters, so a keysym for 'A' becomes 'a'. A keysym
        // that stands for no character, a dead accent for one, gives 0.
        const std::uint32_t character = unshifted != 0 ? xkb_keysym_to_utf32(xkb_keysym_to_lower(unshifted)) : 0;
        // Control characters and Delete are not taken as typed characters; with them, as with 0,
        // the key falls back to its US character.
        if (character >= 0x20 && character != 0x7F)
            return static_cast<SDL_Keycode>(character);
        // For instance SDL_SCANCODE_MINUS is 45 and SDL_SCANCODE_A is 4, so index 41 gives '-'.
        if (scancode != SDL_SCANCODE_NONUSBACKSLASH)
            return kUsCharacters[scancode - SDL_SCANCODE_A];
        // The ISO key has no place in the US string, so its fallback is given here.
        return '\\';
    }
    // These keys have SDL codes that are plain ASCII values, not derived from the scancode, so the
    // default case would give codes that match no SDLK name.
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
        return SDLK_RETURN;
    case SDL_SCANCODE_ESCAPE:
        return SDLK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
        return SDLK_BACKSPACE;
    case SDL_SCANCODE_TAB:
        return SDLK_TAB;
    case SDL_SCANCODE_SPACE:
        return SDLK_SPACE;
    case SDL_SCANCODE_DELETE:
        return SDLK_DELETE;
    // Without this case the default would set the scancode bit on 0, which differs from
    // SDLK_UNKNOWN.
    case SDL_SCANCODE_UNKNOWN:
        return SDLK_UNKNOWN;
    default:
        // Sets bit 30 on the scancode, as SDL does for keys without a character: F1, scancode 58,
        // becomes 0x4000003A, which is SDLK_F1. Arrows and keypad keys come this way too.
        return SDL_SCANCODE_TO_KEYCODE(scancode);
    }
}

// Gives the one bit that a modifier key stands for, with left and right kept apart, so that
// releasing one Shift need not clear the other.
SDL_Keymod ModifierOf(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
        return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT:
        return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL:
        return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL:
        return KMOD_RCTRL;
    case SDL_SCANCODE_LALT:
        return KMOD_LALT;
    case SDL_SCANCODE_RALT:
        return KMOD_RALT;
    case SDL_SCANCODE_LGUI:
        return KMOD_LGUI;
    case SDL_SCANCODE_RGUI:
        return KMOD_RGUI;
    // Caps Lock and Num Lock end here as well. KMOD_NONE is 0, so combining it into a modifier
    // state changes nothing.
    default:
        return KMOD_NONE;
    }
}

} // namespace vcl
