// TForm's input routing: hit testing, focus and hover, window events, presses and keys.
#include "Forms.h"
#include "NativeWindow.h"

#include <algorithm>

namespace vcl {
namespace {

// A device pixel's designed coordinate: the designed pixel it lies on, also left of or above the
// window, where a captured drag can reach.
int Designed(int device, int scale)
{
    return device >= 0 ? device / scale : -((-device + scale - 1) / scale);
}

TMouseButton ButtonOf(Uint8 sdlButton)
{
    return sdlButton == SDL_BUTTON_RIGHT ? mbRight : sdlButton == SDL_BUTTON_MIDDLE ? mbMiddle : mbLeft;
}

TShiftState ShiftOfKeys(Uint16 mods)
{
    TShiftState s = 0;
    if (mods & KMOD_SHIFT)
        s |= ssShift;
    if (mods & KMOD_ALT)
        s |= ssAlt;
    if (mods & KMOD_CTRL)
        s |= ssCtrl;
    return s;
}

TShiftState ShiftOf(Uint8 sdlButton, Uint8 clicks)
{
    TShiftState s = ShiftOfKeys(SDL_GetModState());
    s |= sdlButton == SDL_BUTTON_LEFT ? ssLeft : sdlButton == SDL_BUTTON_RIGHT ? ssRight : ssMiddle;
    if (clicks >= 2)
        s |= ssDouble;
    return s;
}

// The virtual-key code of a key, or 0 for one that has none here.
WORD KeyOf(const SDL_Keysym& key)
{
    const SDL_Scancode place = key.scancode;
    if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_9)
        return static_cast<WORD>('1' + (place - SDL_SCANCODE_1));
    if (place == SDL_SCANCODE_0)
        return '0';
    // SDL names the keypad's digits by place, with Num Lock on or off.
    if (place >= SDL_SCANCODE_KP_1 && place <= SDL_SCANCODE_KP_9)
        return static_cast<WORD>(VK_NUMPAD0 + 1 + (place - SDL_SCANCODE_KP_1));
    if (place == SDL_SCANCODE_KP_0)
        return VK_NUMPAD0;
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return static_cast<WORD>('A' + (key.sym - SDLK_a));
    // A Cyrillic layout's letter keys still make Ctrl+Z and Alt+R, as on the desktop.
    if (key.sym >= 0x80 && (key.sym & SDLK_SCANCODE_MASK) == 0 && place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z)
        return static_cast<WORD>('A' + (place - SDL_SCANCODE_A));
    switch (key.sym) {
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    default:
        return 0;
    }
}

// SDL releases every held key just before it reports that the window lost the keyboard; such a
// release ends no press.
bool FocusLossWaiting(Uint32 windowId)
{
    SDL_Event waiting[64];
    const int count = SDL_PeepEvents(waiting, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (waiting[i].window.windowID == windowId && waiting[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            return true;
    return false;
}

} // namespace

void TForm::SetActiveControl(TWinControl* control)
{
    if (control != FActiveControl) {
        // A press held on the control that loses the focus is abandoned, as on the desktop: its
        // release, wherever it goes, must not click it.
        if (FActiveControl != nullptr) {
            FActiveControl->CancelPress();
            if (FCapture == FActiveControl)
                FCapture = nullptr;
        }
        FActiveControl = control;
        Invalidate();
    }
}

void TForm::CancelPresses()
{
    if (FActiveControl != nullptr)
        FActiveControl->CancelPress();
    if (FCapture != nullptr)
        FCapture->CancelPress();
    FCapture = nullptr;
}

void TForm::MoveFocus(bool forward)
{
    std::vector<TWinControl*> order;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && w->Visible())
            order.push_back(w);
    if (order.empty()) {
        SetActiveControl(nullptr);
        return;
    }
    std::stable_sort(order.begin(), order.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    auto it = std::find(order.begin(), order.end(), FActiveControl);
    if (it == order.end()) {
        SetActiveControl(forward ? order.front() : order.back());
        return;
    }
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t at = ((it - order.begin()) + (forward ? 1 : -1) + n) % n;
    SetActiveControl(order[static_cast<std::size_t>(at)]);
}

TControl* TForm::ControlAt(int clientX, int clientY) const
{
    const int x = clientX - FBorderWidth, y = clientY - FBorderWidth;
    if (x < 0 || y < 0 || x >= InnerWidth() || y >= InnerHeight())
        return nullptr;
    for (const bool windowed : {true, false})
        for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
            if ((*it)->IsWindowed() == windowed && (*it)->Visible() && (*it)->Contains(x, y))
                return *it;
    return nullptr;
}

void TForm::SetHover(TWinControl* control)
{
    if (control == FHover)
        return;
    if (FHover != nullptr)
        FHover->MouseLeave();
    FHover = control;
}

void TForm::HandleWindowEvent(const SDL_Event& event)
{
    switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        // Nothing changed since the last paint: the picture is still in the window's surface and
        // only needs showing again.
        if (!FDirty && FPictureShown && FWindow && FWindow->PresentAgain())
            break;
        Invalidate();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        FPictureShown = false;
        Invalidate();
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // The window has one size: a maximised state from the desktop is taken back.
        if (FWindow)
            FWindow->UndoForcedState();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        SetHover(nullptr);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_HIDDEN:
        // The release of a press held now would go to another window, or reach us out of context.
        CancelPresses();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Close();
        break;
    default:
        break;
    }
}

void TForm::HandleInput(const SDL_Event& event)
{
    // Presses and motion arrive in the window's device pixels; the controls and the rules live in
    // designed pixels.
    const int b = FBorderWidth;
    const auto designed = [&](int devicePixel) { return Designed(devicePixel, FScale); };
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: {
        const Uint8 sdl = event.button.button;
        if (sdl != SDL_BUTTON_LEFT && sdl != SDL_BUTTON_RIGHT && sdl != SDL_BUTTON_MIDDLE)
            return;
        const int cx = designed(event.button.x), cy = designed(event.button.y);
        TControl* target = ControlAt(cx, cy);
        if (target == nullptr)
            return;
        const int x = cx - b - target->Left(), y = cy - b - target->Top();
        if (auto* w = dynamic_cast<TWinControl*>(target)) {
            if (sdl == SDL_BUTTON_LEFT)
                FCapture = w;
            w->MouseDown(ButtonOf(sdl), x, y);
        } else if (target->OnMouseDown) {
            target->OnMouseDown(target, ButtonOf(sdl), ShiftOf(sdl, event.button.clicks), x, y);
        }
        break;
    }
    case SDL_MOUSEBUTTONUP:
        if (TWinControl* w = FCapture) {
            if (event.button.button == SDL_BUTTON_LEFT)
                FCapture = nullptr;
            w->MouseUp(ButtonOf(event.button.button), designed(event.button.x) - b - w->Left(),
                       designed(event.button.y) - b - w->Top());
        }
        break;
    case SDL_MOUSEMOTION: {
        const int cx = designed(event.motion.x), cy = designed(event.motion.y);
        TWinControl* w = FCapture;
        if (w == nullptr) {
            w = dynamic_cast<TWinControl*>(ControlAt(cx, cy));
            SetHover(w);
        }
        if (w != nullptr)
            w->MouseMove(cx - b - w->Left(), cy - b - w->Top());
        break;
    }
    case SDL_KEYDOWN:
        KeyDown(event.key);
        break;
    case SDL_KEYUP:
        if (FActiveControl == nullptr)
            break;
        if (FocusLossWaiting(event.key.windowID))
            CancelPresses();
        else
            FActiveControl->KeyUp(event.key.keysym.sym);
        break;
    default:
        break;
    }
}

void TForm::KeyDown(const SDL_KeyboardEvent& event)
{
    // A held key acts once: its repeats press nothing.
    if (event.repeat)
        return;
    const SDL_Keycode key = event.keysym.sym;
    const Uint16 mods = event.keysym.mod;
    WORD code = KeyOf(event.keysym);
    if (code != 0 && OnKeyDown && (FKeyPreview || FActiveControl == nullptr)) {
        OnKeyDown(this, code, ShiftOfKeys(mods));
        if (code == 0)
            return;
    }
    // A key pressed with Alt held is a system key: it presses a button only as the button's access
    // key, never as Space, Enter or Escape would.
    if (mods & KMOD_ALT) {
        if (code < 'A' || code > 'Z')
            return;
        const char letter = static_cast<char>(code - 'A' + 'a');
        for (TControl* c : FControls)
            if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && w->Visible() && w->AccelChar() == letter) {
                w->Click();
                return;
            }
        return;
    }
    if (key == SDLK_TAB) {
        MoveFocus((mods & KMOD_SHIFT) == 0);
        return;
    }
    if (key == SDLK_ESCAPE) {
        for (TControl* c : FControls)
            if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && w->Visible() && w->IsCancel()) {
                w->Click();
                return;
            }
    }
    if (FActiveControl != nullptr)
        FActiveControl->KeyDown(key);
}


} // namespace vcl
