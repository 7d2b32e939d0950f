// The seat's pointer and keyboard as SDL events: motion, presses with their click count, keys with
// the layout's key codes and the modifiers, focus, and the pointer's cursor over our windows.
#include "WaylandSeat.h"
#include "WaylandDisplay.h"
#include "WaylandKeys.h"
#include "WaylandWindow.h"

#include <linux/input-event-codes.h>
#include <X11/Xcursor/Xcursor.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vcl {
namespace {

// SDL's own defaults for a second press to count as a double click.
constexpr Uint32 kDoubleClickMs = 500;
// Measured in device pixels, like the points it is compared with, so on a window at scale 2 it
// spans 16 points. SDL's radius hint overrides it.
constexpr int kDoubleClickRadiusPx = 32;
// Used when XCURSOR_SIZE is unset or not a positive number. LoadArrow multiplies it by the scale,
// so at scale 2 it asks for 48 pixels.
constexpr int kCursorSizePt = 24;

// SDL copies the event into its queue, so a local one will do. The caller must pass a window,
// since its ID is read unchecked.
void PushWindowEvent(const TWaylandWindow* window, SDL_WindowEventID what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window->ID();
    event.window.event = static_cast<Uint8>(what);
    SDL_PushEvent(&event);
}

// Gives 0 for a button SDL has no name for, and PointerButton drops those. The others come out as
// 1 to 5, which less one index the five entries of FClicks.
Uint8 SdlButton(std::uint32_t button)
{
    switch (button) {
    case BTN_LEFT:
        return SDL_BUTTON_LEFT;
    case BTN_MIDDLE:
        return SDL_BUTTON_MIDDLE;
    case BTN_RIGHT:
        return SDL_BUTTON_RIGHT;
    case BTN_SIDE:
        return SDL_BUTTON_X1;
    case BTN_EXTRA:
        return SDL_BUTTON_X2;
    default:
        return 0;
    }
}

// An unset or empty hint gives the fallback. Text that is no number gives 0 instead, as atoi does.
int IntHint(const char* name, int fallback)
{
    const char* value = SDL_GetHint(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

} // namespace

// Takes over the seat proxy, which the destructor destroys. The pointer and keyboard come later,
// once the compositor announces them through Capabilities.
TWaylandSeat::TWaylandSeat(wl_seat* seat) : FSeat(seat)
{
    // Static because libwayland keeps the pointer to the listener, not a copy. It keeps `this` as
    // well, so the object must stay at one address while the seat lives.
    static const wl_seat_listener listener{Capabilities, Name};
    wl_seat_add_listener(FSeat, &listener, this);
}

TWaylandSeat::~TWaylandSeat()
{
    if (FKeyState != nullptr)
        xkb_state_unref(FKeyState);
    if (FKeymap != nullptr)
        xkb_keymap_unref(FKeymap);
    if (FXkb != nullptr)
        xkb_context_unref(FXkb);
    if (FCursorSurface != nullptr)
        wl_surface_destroy(FCursorSurface);
    // Only LoadArrow's own shared memory buffer is destroyed here; a buffer from the cursor theme
    // goes with the theme below. Owned is set only along with a buffer, so no null check is
    // needed.
    if (FArrow.Owned)
        wl_buffer_destroy(FArrow.Buffer);
    if (FCursorTheme != nullptr)
        wl_cursor_theme_destroy(FCursorTheme);
    if (FKeyboard != nullptr)
        wl_keyboard_destroy(FKeyboard);
    if (FPointer != nullptr)
        wl_pointer_destroy(FPointer);
    wl_seat_destroy(FSeat);
}

// Has to run before the window is destroyed: the seat holds plain pointers, and the next event
// would go through a dead one. It matches by address and leaves the seat's other windows alone.
void TWaylandSeat::Forget(const TWaylandWindow* window)
{
    if (FTitleBarWindow == window)
        FTitleBarWindow = nullptr;
    if (FPointerWindow == window) {
        FPointerWindow = nullptr;
        // The release of a button still held will no longer reach this window, so the mask starts
        // afresh for the next one.
        FButtons = 0;
    }
    if (FKeyWindow == window) {
        FKeyWindow = nullptr;
        FHeldKeys.clear();
    }
}

// Can arrive again whenever a device is plugged in or removed. Each half acts only on a change: it
// creates a proxy when there is none yet and destroys it when the capability has gone.
void TWaylandSeat::Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (pointer && self->FPointer == nullptr) {
        // The null entries stand for events that wl_pointer sends from version 5 on. libwayland
        // aborts on an event without a handler, so the seat must be bound below that version for
        // this table to hold.
        static const wl_pointer_listener listener{PointerEnter, PointerLeave, PointerMotion, PointerButton,
                                                  PointerAxis, nullptr, nullptr, nullptr, nullptr, nullptr};
        self->FPointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->FPointer, &listener, self);
    } else if (!pointer && self->FPointer != nullptr) {
        wl_pointer_destroy(self->FPointer);
        self->FPointer = nullptr;
        self->FPointerWindow = nullptr;
    }
    if (keyboard && self->FKeyboard == nullptr) {
        static const wl_keyboard_listener listener{KeyMap, KeyEnter, KeyLeave, Key, Modifiers, RepeatInfo};
        self->FKeyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->FKeyboard, &listener, self);
    } else if (!keyboard && self->FKeyboard != nullptr) {
        wl_keyboard_destroy(self->FKeyboard);
        self->FKeyboard = nullptr;
        self->FKeyWindow = nullptr;
    }
}

// The seat's name is not used, but the listener needs a function here for the event.
void TWaylandSeat::Name(void*, wl_seat*, const char*) {}

// ---- Pointer

SDL_Point TWaylandSeat::DevicePoint() const
{
    // Needs FPointerWindow to be set. Floor, not a plain cast, keeps positions just outside the
    // edge negative: at scale 2, 10.75 becomes 21, and -0.25 becomes -1 where a cast would give 0.
    const int scale = FPointerWindow->BufferScale();
    return {static_cast<int>(std::floor(FPointerX * scale)), static_cast<int>(std::floor(FPointerY * scale))};
}

// Needs FPointerWindow to be set. The relative motion is the difference from the last point
// pushed, in whole device pixels, so fractions dropped by the rounding do not add up over many
// small moves.
void TWaylandSeat::PushMotion()
{
    const SDL_Point at = DevicePoint();
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = FPointerWindow->ID();
    event.motion.state = FButtons;
    event.motion.x = at.x;
    event.motion.y = at.y;
    event.motion.xrel = at.x - FLastMotion.x;
    event.motion.yrel = at.y - FLastMotion.y;
    FLastMotion = at;
    SDL_PushEvent(&event);
}

// Tries the theme's "left_ptr", then its "default", then libwayland-cursor. An arrow without a
// buffer means that all of them failed, and the caller must check for it.
TWaylandSeat::TArrow TWaylandSeat::LoadArrow(int scale)
{
    TWaylandDisplay* display = TWaylandDisplay::Current();
    const char* size = std::getenv("XCURSOR_SIZE");
    // The size in the environment is in points: XCURSOR_SIZE=32 at scale 2 asks for a picture of
    // 64 pixels.
    const int pixels = (size != nullptr && std::atoi(size) > 0 ? std::atoi(size) : kCursorSizePt) * scale;
    // The one picture from the theme's files: libwayland-cursor would load the whole theme, half a
    // megabyte, for an arrow of a few kilobytes.
    XcursorImage* image = XcursorLibraryLoadImage("left_ptr", std::getenv("XCURSOR_THEME"), pixels);
    if (image == nullptr)
        image = XcursorLibraryLoadImage("default", std::getenv("XCURSOR_THEME"), pixels);
    if (image != nullptr) {
        const auto bytes = static_cast<std::size_t>(image->width) * image->height * 4;
        const int fd = memfd_create("vusk-cursor", MFD_CLOEXEC);
        // A failed memfd_create or ftruncate ends up as MAP_FAILED too, so a single test below
        // covers all three steps.
        void* data = fd >= 0 && ftruncate(fd, static_cast<off_t>(bytes)) == 0
                         ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                         : MAP_FAILED;
        TArrow arrow;
        if (data != MAP_FAILED) {
            // Xcursor's pixels are premultiplied ARGB, as wl_shm's ARGB8888.
            std::memcpy(data, image->pixels, bytes);
            // The pixels stay in the memory file, which the compositor maps for itself; our own
            // mapping was needed only for the copy.
            munmap(data, bytes);
            wl_shm_pool* pool = wl_shm_create_pool(display->Shm(), fd, static_cast<std::int32_t>(bytes));
            arrow.Size = {static_cast<int>(image->width), static_cast<int>(image->height)};
            arrow.Buffer = wl_shm_pool_create_buffer(pool, 0, arrow.Size.x, arrow.Size.y, arrow.Size.x * 4,
                                                     WL_SHM_FORMAT_ARGB8888);
            // The buffer keeps the pool's memory alive, so the pool can go as soon as the buffer
            // has been made from it.
            wl_shm_pool_destroy(pool);
            arrow.Hotspot = {static_cast<int>(image->xhot), static_cast<int>(image->yhot)};
            arrow.Owned = true;
        }
        // libwayland duplicates the descriptor when it queues the request, so ours can be closed
        // before the request has been sent.
        if (fd >= 0)
            close(fd);
        XcursorImageDestroy(image);
        // When only the shared memory failed, the arrow is still empty and the code goes on to the
        // built-in cursor.
        if (arrow.Buffer != nullptr)
            return arrow;
    }
    // No cursor theme installed: libwayland-cursor's own.
    if (FCursorTheme == nullptr)
        FCursorTheme = wl_cursor_theme_load(nullptr, pixels, display->Shm());
    wl_cursor* cursor = FCursorTheme != nullptr ? wl_cursor_theme_get_cursor(FCursorTheme, "left_ptr") : nullptr;
    if (cursor == nullptr || cursor->image_count == 0)
        return {};
    // Just the first picture is shown, even if the cursor is animated. Its buffer belongs to the
    // theme, hence the false for Owned below.
    wl_cursor_image* builtIn = cursor->images[0];
    return {wl_cursor_image_get_buffer(builtIn),
            {static_cast<int>(builtIn->width), static_cast<int>(builtIn->height)},
            {static_cast<int>(builtIn->hotspot_x), static_cast<int>(builtIn->hotspot_y)},
            false};
}

// Loads the arrow at the first call and when the scale changes; otherwise it only sets the cursor
// again, which Wayland requires after every enter. The serial has to be that of the enter event,
// or the compositor ignores the request.
void TWaylandSeat::ShowCursor(std::uint32_t serial, int scale)
{
    if (FArrow.Buffer == nullptr || FArrowScale != scale) {
        if (FArrow.Owned)
            wl_buffer_destroy(FArrow.Buffer);
        // A failed load leaves the arrow without a buffer, so the next enter tries again and the
        // cursor stays as it was until then.
        FArrow = LoadArrow(scale);
        FArrowScale = scale;
        if (FArrow.Buffer == nullptr)
            return;
        if (FCursorSurface == nullptr)
            FCursorSurface = wl_compositor_create_surface(TWaylandDisplay::Current()->Compositor());
        // Scale, buffer and damage are pending state that takes effect together at the commit, so
        // the compositor never sees the new picture at the old scale.
        wl_surface_set_buffer_scale(FCursorSurface, scale);
        wl_surface_attach(FCursorSurface, FArrow.Buffer, 0, 0);
        wl_surface_damage_buffer(FCursorSurface, 0, 0, FArrow.Size.x, FArrow.Size.y);
        wl_surface_commit(FCursorSurface);
    }
    // The hotspot is given in surface coordinates, not in buffer pixels: one at pixel 8 of a
    // picture at scale 2 is sent as 4.
    wl_pointer_set_cursor(FPointer, serial, FCursorSurface, FArrow.Hotspot.x / scale, FArrow.Hotspot.y / scale);
}

// Sorts the surface into a title bar, a window's content or neither. At a title bar it returns
// before FPointerWindow is set, so the form gets no enter, motion or button events from there.
void TWaylandSeat::PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, std::int32_t x,
                                std::int32_t y)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    self->FPointerX = wl_fixed_to_double(x);
    self->FPointerY = wl_fixed_to_double(y);
    // A title bar is the window's, but no part of what the form sees.
    self->FTitleBarWindow = TWaylandWindow::OfTitleBar(surface);
    if (self->FTitleBarWindow != nullptr) {
        self->ShowCursor(serial, self->FTitleBarWindow->BufferScale());
        self->FTitleBarWindow->TitleBarHover(self->FPointerX, self->FPointerY);
        return;
    }
    // Null for a surface that is not a window's content. The motion and button handlers then find
    // no window and push nothing.
    self->FPointerWindow = TWaylandWindow::Of(surface);
    if (self->FPointerWindow == nullptr)
        return;
    // Set before the first motion, so that motion carries the position with a relative move of
    // zero instead of a jump from where the pointer left the last window.
    self->FLastMotion = self->DevicePoint();
    self->ShowCursor(serial, self->FPointerWindow->BufferScale());
    PushWindowEvent(self->FPointerWindow, SDL_WINDOWEVENT_ENTER);
    self->PushMotion();
}

void TWaylandSeat::PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    // A point outside the bar, where TWaylandTitleBar::PartAt finds no part.
    if (self->FTitleBarWindow != nullptr)
        self->FTitleBarWindow->TitleBarHover(-1, -1);
    self->FTitleBarWindow = nullptr;
    if (self->FPointerWindow != nullptr)
        PushWindowEvent(self->FPointerWindow, SDL_WINDOWEVENT_LEAVE);
    // Cleared after the leave event, which still needs the window's ID.
    self->FPointerWindow = nullptr;
    self->FButtons = 0;
}

// The position is stored first, even when the pointer is over neither a bar nor a window, because
// the button handler takes its place from these fields.
void TWaylandSeat::PointerMotion(void* data, wl_pointer*, std::uint32_t, std::int32_t x, std::int32_t y)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    self->FPointerX = wl_fixed_to_double(x);
    self->FPointerY = wl_fixed_to_double(y);
    if (self->FTitleBarWindow != nullptr)
        self->FTitleBarWindow->TitleBarHover(self->FPointerX, self->FPointerY);
    if (self->FPointerWindow == nullptr)
        return;
    self->PushMotion();
}

void TWaylandSeat::PointerButton(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t button,
                                 std::uint32_t state)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    if (self->FTitleBarWindow != nullptr) {
        // The bar gets the raw evdev button, and the seat and serial with it: Wayland wants both
        // in a request to move a window by the pointer.
        self->FTitleBarWindow->TitleBarButton(self->FSeat, serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED,
                                              self->FPointerX, self->FPointerY);
        return;
    }
    const Uint8 which = SdlButton(button);
    if (self->FPointerWindow == nullptr || which == 0)
        return;
    const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    const SDL_Point at = self->DevicePoint();
    TClicks& clicks = self->FClicks[which - 1];
    if (down) {
        // Clicks are timed by SDL's clock at the moment the event is handled, not by the time the
        // compositor put in it.
        const Uint64 now = SDL_GetTicks64();
        const int radius = IntHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, kDoubleClickRadiusPx);
        // A press continues the series if it comes soon enough after the last press of the same
        // button and close enough to it on both axes. With the defaults, a press at 1000 ms at
        // (100, 100) and one at 1400 ms at (110, 90) make a double click. Each press is compared
        // with the one before it, not with the first of the series.
        const bool again = clicks.Count > 0 &&
                           now - clicks.LastPressMs <= static_cast<Uint64>(
                                                           IntHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, kDoubleClickMs)) &&
                           std::abs(at.x - clicks.X) <= radius && std::abs(at.y - clicks.Y) <= radius;
        // The count has to fit SDL's Uint8 field: after 255 it starts again at 1 instead of
        // wrapping to 0.
        clicks.Count = again && clicks.Count < 255 ? static_cast<Uint8>(clicks.Count + 1) : 1;
        clicks.LastPressMs = now;
        clicks.X = at.x;
        clicks.Y = at.y;
        self->FButtons |= SDL_BUTTON(which);
    } else {
        self->FButtons &= ~SDL_BUTTON(which);
    }
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = self->FPointerWindow->ID();
    event.button.button = which;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A release carries the count of its press. The minimum of 1 covers a release whose press was
    // never seen here.
    event.button.clicks = std::max<Uint8>(clicks.Count, 1);
    event.button.x = at.x;
    event.button.y = at.y;
    SDL_PushEvent(&event);
}

// Scrolling produces no SDL event; the function is here because the listener needs one.
void TWaylandSeat::PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::int32_t) {}

// ---- Keyboard

void TWaylandSeat::KeyMap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    // Kept as text and built when a key first needs it: it arrives before the window is up, building
    // it takes longer than the whole first frame, and a game played with the mouse never needs it.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The text is copied, so the mapping can go at once. strnlen stops at the terminating
            // zero and never reads past the size, should there be none.
            self->FKeymapText.assign(static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size));
            munmap(text, size);
            // A keymap built from an earlier text is stale. Dropping it makes KeymapReady build
            // the new one at the next key.
            if (self->FKeyState != nullptr) {
                xkb_state_unref(self->FKeyState);
                xkb_keymap_unref(self->FKeymap);
                self->FKeyState = nullptr;
                self->FKeymap = nullptr;
            }
        }
    }
    // The descriptor is ours on every path, also when the format is unknown or the mapping fails.
    close(fd);
}

// Cheap to call for every key: once the state exists it returns at once. When it returns false,
// PushKey does without the layout and passes 0 as the unshifted character.
bool TWaylandSeat::KeymapReady()
{
    if (FKeyState != nullptr)
        return true;
    if (FKeymapText.empty())
        return false;
    if (FXkb == nullptr)
        FXkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (FXkb == nullptr)
        return false;
    FKeymap = xkb_keymap_new_from_string(FXkb, FKeymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
    // Cleared whether or not the keymap compiled. A text that fails is therefore not compiled
    // again at every key; the next attempt waits for another KeyMap event.
    FKeymapText.clear();
    FKeymapText.shrink_to_fit();
    if (FKeymap == nullptr)
        return false;
    FKeyState = xkb_state_new(FKeymap);
    if (FKeyState == nullptr)
        return false;
    // Modifiers only stored the masks while there was no state to hold them. The last of them is
    // the layout group, which goes in as the locked layout, the same way Modifiers passes it.
    xkb_state_update_mask(FKeyState, FPendingMasks[0], FPendingMasks[1], FPendingMasks[2], 0, 0, FPendingMasks[3]);
    UpdateLocks();
    return true;
}

// Needs FKeyState. The locks come from the keymap's state and the held modifiers from the keys
// themselves, so SDL's modifier state is always set from both together.
void TWaylandSeat::UpdateLocks()
{
    const auto on = [&](const char* name) {
        // The result is -1 when the keymap has no modifier of that name, which must not count as
        // on.
        return xkb_state_mod_name_is_active(FKeyState, name, XKB_STATE_MODS_LOCKED) > 0;
    };
    FLocks = static_cast<Uint16>((on(XKB_MOD_NAME_CAPS) ? KMOD_CAPS : 0) | (on(XKB_MOD_NAME_NUM) ? KMOD_NUM : 0));
    SDL_SetModState(static_cast<SDL_Keymod>(FModifierKeys | FLocks));
}

void TWaylandSeat::KeyEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array* keys)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    // Null for a surface that is not a window's content; Key then drops the keys typed there.
    self->FKeyWindow = TWaylandWindow::Of(surface);
    if (self->FKeyWindow == nullptr)
        return;
    PushWindowEvent(self->FKeyWindow, SDL_WINDOWEVENT_FOCUS_GAINED);
    // A modifier held as the window comes to the front (Alt after Alt+Tab) counts, as in SDL's own
    // drivers; other keys pressed before belong to whatever had the keyboard then.
    const auto* held = static_cast<const std::uint32_t*>(keys->data);
    // The array's size is in bytes: 12 bytes are three keys.
    for (std::size_t i = 0; i < keys->size / sizeof *held; ++i)
        if (ModifierOf(ScancodeOfEvdev(held[i])) != KMOD_NONE)
            self->PushKey(held[i], true);
}

void TWaylandSeat::KeyLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    if (self->FKeyWindow == nullptr)
        return;
    // Before the window is cleared, as PushKey puts its ID into each event, and before the focus
    // event, so the key releases arrive while the window still has the focus.
    self->ReleaseKeys();
    PushWindowEvent(self->FKeyWindow, SDL_WINDOWEVENT_FOCUS_LOST);
    self->FKeyWindow = nullptr;
}

void TWaylandSeat::ReleaseKeys()
{
    // A copy, because PushKey erases each released key from FHeldKeys and would upset a loop over
    // it.
    const std::vector<std::uint32_t> held = FHeldKeys;
    for (const std::uint32_t evdev : held)
        PushKey(evdev, false);
    FHeldKeys.clear();
    FModifierKeys = 0;
    // Releasing the keys does not turn Caps Lock or Num Lock off, so those bits stay.
    SDL_SetModState(static_cast<SDL_Keymod>(FLocks));
}

// Needs FKeyWindow to be set. Updates the held keys and the modifiers first, then pushes the event
// that reports them. A key without a scancode leaves no trace in either.
void TWaylandSeat::PushKey(std::uint32_t evdev, bool down)
{
    const SDL_Scancode scancode = ScancodeOfEvdev(evdev);
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return;
    // A press of a key that is already held counts as a repeat and is not added again, so
    // FHeldKeys has each key once.
    const bool repeat = down && std::find(FHeldKeys.begin(), FHeldKeys.end(), evdev) != FHeldKeys.end();
    if (down && !repeat)
        FHeldKeys.push_back(evdev);
    else if (!down)
        std::erase(FHeldKeys, evdev);
    if (const SDL_Keymod modifier = ModifierOf(scancode); modifier != KMOD_NONE)
        FModifierKeys = static_cast<Uint16>(down ? FModifierKeys | modifier : FModifierKeys & ~modifier);
    // Taken after the key's own change: the press of a modifier already carries its bit, and its
    // release no longer does.
    const Uint16 mods = static_cast<Uint16>(FModifierKeys | FLocks);
    SDL_SetModState(static_cast<SDL_Keymod>(mods));
    // The character the layout puts on the key unshifted, as SDL's Wayland and X11 drivers report it.
    std::uint32_t unshifted = 0;
    if (KeymapReady()) {
        const xkb_keysym_t* syms = nullptr;
        // XKB keycodes lie 8 above the evdev ones: KEY_A is 30 in evdev and 38 in the keymap.
        const xkb_keycode_t code = evdev + 8;
        const xkb_layout_index_t layout = xkb_state_key_get_layout(FKeyState, code);
        // Level 0 is the key without Shift, whatever is held now. The layout is the active one, or
        // the first when the state gives none for the key.
        if (xkb_keymap_key_get_syms_by_level(FKeymap, code, layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &syms) > 0)
            unshifted = syms[0];
    }
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = FKeyWindow->ID();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = KeycodeOf(scancode, unshifted);
    event.key.keysym.mod = mods;
    SDL_PushEvent(&event);
}

void TWaylandSeat::Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    if (self->FKeyWindow != nullptr)
        self->PushKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
}

void TWaylandSeat::Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                             std::uint32_t locked, std::uint32_t group)
{
    auto* self = static_cast<TWaylandSeat*>(data);
    // Kept for the keymap when no key has needed it yet: a game played with the mouse never builds it.
    if (self->FKeyState == nullptr) {
        // Each event carries the complete masks, so the latest simply replaces the one before.
        self->FPendingMasks = {depressed, latched, locked, group};
        return;
    }
    xkb_state_update_mask(self->FKeyState, depressed, latched, locked, 0, 0, group);
    self->UpdateLocks();
}

// The compositor's repeat rate is ignored and no timer here makes repeats of a held key.
void TWaylandSeat::RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

} // namespace vcl
