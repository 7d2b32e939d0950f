// TWaylandSeat: a Wayland seat's pointer and keyboard, turned into SDL's mouse, key and window
// events for the game's own windows.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_surface;
struct wl_array;
struct wl_cursor_theme;
struct wl_buffer;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace vcl {

class TWaylandWindow;

class TWaylandSeat {
public:
    explicit TWaylandSeat(wl_seat* seat);
    ~TWaylandSeat();
    TWaylandSeat(const TWaylandSeat&) = delete;
    TWaylandSeat& operator=(const TWaylandSeat&) = delete;

    // The window is going away: the pointer and the keyboard leave it without a word.
    void Forget(const TWaylandWindow* window);

private:
    struct TClicks {
        Uint64 LastPressMs = 0;
        int X = 0;
        int Y = 0;
        Uint8 Count = 0;
    };

    static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void Name(void* data, wl_seat* seat, const char* name);

    static void PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                             std::int32_t x, std::int32_t y);
    static void PointerLeave(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface);
    static void PointerMotion(void* data, wl_pointer* pointer, std::uint32_t time, std::int32_t x, std::int32_t y);
    static void PointerButton(void* data, wl_pointer* pointer, std::uint32_t serial, std::uint32_t time,
                              std::uint32_t button, std::uint32_t state);
    static void PointerAxis(void* data, wl_pointer* pointer, std::uint32_t time, std::uint32_t axis,
                            std::int32_t value);

    static void KeyMap(void* data, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd, std::uint32_t size);
    static void KeyEnter(void* data, wl_keyboard* keyboard, std::uint32_t serial, wl_surface* surface,
                         wl_array* keys);
    static void KeyLeave(void* data, wl_keyboard* keyboard, std::uint32_t serial, wl_surface* surface);
    static void Key(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
                    std::uint32_t state);
    static void Modifiers(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t depressed,
                          std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    static void RepeatInfo(void* data, wl_keyboard* keyboard, std::int32_t rate, std::int32_t delay);

    // The pointer's place in the window's device pixels.
    SDL_Point DevicePoint() const;
    void PushMotion();
    void ShowCursor(std::uint32_t serial, int scale);
    struct TArrow {
        wl_buffer* Buffer = nullptr;
        SDL_Point Size{0, 0};
        SDL_Point Hotspot{0, 0};
        // Ours to destroy, not the cursor theme's.
        bool Owned = false;
    };
    // The arrow at `scale`: the cursor theme's own, else libwayland-cursor's built-in one.
    TArrow LoadArrow(int scale);
    // Builds the keymap the compositor sent, the first time a key needs it; false without one.
    bool KeymapReady();
    // Caps Lock and Num Lock as the keymap's state has them, into SDL's modifier state.
    void UpdateLocks();
    void PushKey(std::uint32_t evdev, bool down);
    // Releases every held key, as SDL does before a window loses the keyboard.
    void ReleaseKeys();

    wl_seat* FSeat;
    wl_pointer* FPointer = nullptr;
    wl_keyboard* FKeyboard = nullptr;

    TWaylandWindow* FPointerWindow = nullptr;
    TWaylandWindow* FTitleBarWindow = nullptr; // whose title bar the pointer is over
    double FPointerX = 0;
    double FPointerY = 0;
    SDL_Point FLastMotion{0, 0};
    Uint32 FButtons = 0;
    std::array<TClicks, 5> FClicks{};
    wl_cursor_theme* FCursorTheme = nullptr;
    TArrow FArrow;
    int FArrowScale = 0;
    wl_surface* FCursorSurface = nullptr;

    TWaylandWindow* FKeyWindow = nullptr;
    std::string FKeymapText;
    xkb_context* FXkb = nullptr;
    xkb_keymap* FKeymap = nullptr;
    xkb_state* FKeyState = nullptr;
    // The modifier masks the compositor sent before the keymap was built.
    std::array<std::uint32_t, 4> FPendingMasks{};
    std::vector<std::uint32_t> FHeldKeys;
    Uint16 FModifierKeys = 0;
    Uint16 FLocks = 0;
};

} // namespace vcl
