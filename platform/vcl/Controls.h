// TControl: a visible component with a place on its form, painted by the form and hit by presses.
#pragma once

#include "Classes.h"
#include "Graphics.h"
#include "Streaming.h"

#include <SDL.h>

namespace vcl {

class TForm;

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Where a control paints: the target surface, the control's origin on it and the clip, both in the
// surface's device pixels, and how many device pixels one designed pixel takes.
struct TPaintTarget {
    SDL_Surface* surface;
    int originX;
    int originY;
    SDL_Rect clip;
    int scale = 1;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    // Moves and sizes in one step; the parent repaints later.
    virtual void SetBounds(int left, int top, int width, int height);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    TForm* Parent() const { return FParent; }
    // Puts the control on `parent` above the controls already there (null takes it off).
    void SetParent(TForm* parent);
    // Tells the parent that the control's look changed; it repaints when no input is waiting.
    void Invalidate();
    // True when the point (in the parent's client coordinates) lies on the control.
    bool Contains(int x, int y) const;

    TMouseEvent OnMouseDown;

    // Windowed controls lie above every graphic control and take the keyboard focus.
    virtual bool IsWindowed() const { return false; }
    // Draws the control; the target's origin is the control's top-left corner.
    virtual void Paint(const TPaintTarget& target) = 0;
    // The part of the control's box, in its own designed pixels, that its paint covers with opaque
    // pixels whatever lies below; empty when none. The form does not fill what it covers.
    virtual SDL_Rect OpaqueBox() const { return SDL_Rect{0, 0, 0, 0}; }
    // Called once the form keeps the control's look composed in a layer of its own: what the
    // control holds only to be drawn may go, to be made again if it is drawn again.
    virtual void Composed() {}
    // Called for a hidden control once its form's first frame is on screen: what it will need to be
    // drawn and takes the shared font configuration to find is found now, while that is at hand.
    virtual void PrepareToShow() {}
    // Called by the parent when its client area changed size, for aligned controls.
    void Realign();

protected:
    // The stored properties every control has: Left, Top, Width, Height, Visible, Align.
    bool SetControlProperty(std::string_view name, const TValue& value);
    // Called when Visible has changed, before the parent hears of it.
    virtual void VisibleChanged() {}

private:
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    TAlign FAlign = alNone;
    TForm* FParent = nullptr;
};

} // namespace vcl

namespace vcl {

// A control that handles the mouse and the keyboard itself, lies above every graphic control and
// can hold the focus.
class TWinControl : public TControl {
public:
    using TControl::TControl;
    const char* ClassName() const override { return "TWinControl"; }
    bool IsWindowed() const override { return true; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int value) { FTabOrder = value; }
    // True while the parent's keyboard focus is on this control.
    bool Focused() const;

    // Mouse and keys, in the control's own coordinates; the parent routes them here.
    virtual void MouseDown(TMouseButton, int, int) {}
    virtual void MouseUp(TMouseButton, int, int) {}
    virtual void MouseMove(int, int) {}
    virtual void MouseLeave() {}
    // True when the key was handled.
    virtual bool KeyDown(SDL_Keycode) { return false; }
    virtual bool KeyUp(SDL_Keycode) { return false; }
    // The lower-case access key of the caption, or 0.
    virtual char AccelChar() const { return 0; }
    // Runs the control's action (a button's click).
    virtual void Click() {}
    // Abandons a press in progress, by mouse or by key: its release will not click.
    virtual void CancelPress() {}
    // True for the control that Escape clicks.
    virtual bool IsCancel() const { return false; }

private:
    int FTabOrder = 0;
};

} // namespace vcl
