// TControl: bounds, visibility, alignment and the parent's z-order.
#include "Controls.h"
#include "Forms.h"

namespace vcl {

// Holds a control's box and its link to the form it sits on. Moves, visibility changes and changes
// of parent are reported to the form through FParent; while that is null there is nobody to tell.
// An alignment other than alNone lets Realign overwrite part of the box from the form's inner
// size, after a move, on attaching or when the alignment is set.
TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl()
{
    SetParent(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    Invalidate(); // where it was
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    // The alignment overrides part of what was asked: with alRight, width 50 and a form 300 wide
    // inside, any left passed here ends as 250.
    if (FAlign != alNone)
        Realign();
    Invalidate();
}

void TControl::SetVisible(bool value)
{
    if (value != FVisible) {
        FVisible = value;
        VisibleChanged();
        if (FParent != nullptr)
            FParent->ControlVisibilityChanged(this);
        Invalidate();
    }
}

void TControl::SetAlign(TAlign value)
{
    FAlign = value;
    Realign();
}

void TControl::SetParent(TForm* parent)
{
    if (parent == FParent)
        return;
    if (FParent != nullptr) {
        // Both calls need the old FParent, so they come before it is replaced.
        Invalidate();
        FParent->RemoveControl(this);
    }
    FParent = parent;
    if (FParent != nullptr) {
        FParent->InsertControl(this);
        Realign();
        Invalidate();
    }
}

void TControl::Invalidate()
{
    // Also while hidden: hiding a control changes what the form shows.
    if (FParent != nullptr)
        FParent->ControlChanged(this);
}

bool TControl::Contains(int x, int y) const
{
    // The right and bottom edges lie outside: left 10 and width 5 take x from 10 to 14, and a zero
    // size takes nothing.
    return x >= FLeft && y >= FTop && x < FLeft + FWidth && y < FTop + FHeight;
}

void TControl::Realign()
{
    if (FParent == nullptr || FAlign == alNone)
        return;
    // The cases below write the fields directly, so the virtual SetBounds, which calls this, is
    // not entered again.
    const int w = FParent->InnerWidth(), h = FParent->InnerHeight();
    switch (FAlign) {
    case alLeft:
        FLeft = 0, FTop = 0, FHeight = h;
        break;
    case alRight:
        FLeft = w - FWidth, FTop = 0, FHeight = h;
        break;
    case alTop:
        FLeft = 0, FTop = 0, FWidth = w;
        break;
    case alBottom:
        FLeft = 0, FTop = h - FHeight, FWidth = w;
        break;
    case alClient:
        FLeft = 0, FTop = 0, FWidth = w, FHeight = h;
        break;
    case alNone:
        break;
    }
}

bool TControl::SetControlProperty(std::string_view name, const TValue& value)
{
    if (name == "Left")
        SetLeft(value.AsInt());
    else if (name == "Top")
        SetTop(value.AsInt());
    else if (name == "Width")
        SetWidth(value.AsInt());
    else if (name == "Height")
        SetHeight(value.AsInt());
    else if (name == "Visible")
        SetVisible(value.AsBool());
    else if (name == "Align")
        SetAlign(IdentValue<TAlign>(value, {{"alNone", alNone}, {"alTop", alTop}, {"alBottom", alBottom},
                                            {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}}));
    else
        return false;
    return true;
}

} // namespace vcl
