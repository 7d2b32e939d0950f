// TForm: building from the layout, sizing, showing, placing and closing; its list of controls.
#include "Forms.h"
#include "NativeWindow.h"
#include "Scale.h"

#include <algorithm>
#include <utility>

namespace vcl {

// Focus is kept by the form, in its single ActiveControl pointer, so at most one control of a form
// answers true. A control without a parent answers false.
bool TWinControl::Focused() const
{
    return Parent() != nullptr && Parent()->ActiveControl() == this;
}

// ---- TForm

TForm::TForm(TComponent* AOwner) : TComponent(AOwner)
{
    FFont.OnChange = [this] { Invalidate(); };
    Application->AddForm(this);
}

// The loop ends only if each deleted control leaves FControls, which is the work of RemoveControl.
// Taking the last one each time holds no iterator across that change.
TForm::~TForm()
{
    // The form destroys every control it holds, owned or not; owned components follow in the base.
    while (!FControls.empty())
        delete FControls.back();
    // The window outlasts the controls, so FWindow is still there while they are destroyed.
    FWindow.reset();
    Application->RemoveForm(this);
}

void TForm::InitInheritedComponent(const char* resource, const TPublished& published)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, resource, "RCDATA");
    const void* data = LockResource(LoadResource(module, found));
    if (data == nullptr)
        throw EReadError(std::string("Resource ") + resource + " not found");
    // The view carries the resource's own size, so the layout text needs no terminating zero.
    ReadLayout(std::string_view(static_cast<const char*>(data), SizeofResource(module, found)), resource, *this,
               published);
    FreeResource(LoadResource(module, found));
}

// Returns false for a name the form doesn't know. Width and Height end in SetClientSize just as
// ClientWidth and ClientHeight do, so the later one in the layout wins: Width 326 gives a client
// width of 320 (less 2 * 3), Height 271 a client height of 240 (less 6 and 25).
bool TForm::SetProperty(std::string_view name, const TValue& value, TLayoutContext& context)
{
    if (name == "Left")
        SetLeft(value.AsInt());
    else if (name == "Top")
        SetTop(value.AsInt());
    else if (name == "Width")
        SetWidth(value.AsInt());
    else if (name == "Height")
        SetHeight(value.AsInt());
    else if (name == "ClientWidth")
        SetClientWidth(value.AsInt());
    else if (name == "ClientHeight")
        SetClientHeight(value.AsInt());
    else if (name == "Caption")
        SetCaption(value.AsString());
    else if (name == "Color")
        SetColor(ColorValue(value));
    else if (name == "BorderWidth")
        SetBorderWidth(value.AsInt());
    else if (name == "BorderStyle")
        SetBorderStyle(IdentValue<TFormBorderStyle>(value, {{"bsNone", bsNone}, {"bsSingle", bsSingle},
                                                            {"bsSizeable", bsSizeable}, {"bsDialog", bsDialog},
                                                            {"bsToolWindow", bsToolWindow},
                                                            {"bsSizeToolWin", bsSizeToolWin}}));
    else if (name == "BorderIcons")
        SetBorderIcons(SetValue<TBorderIcons>(value, {{"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize},
                                                      {"biMaximize", biMaximize}, {"biHelp", biHelp}}));
    else if (name == "Position")
        SetPosition(IdentValue<TPosition>(value, {{"poDesigned", poDesigned}, {"poDefault", poDefault},
                                                  {"poDefaultPosOnly", poDefaultPosOnly},
                                                  {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                  {"poScreenCenter", poScreenCenter},
                                                  {"poDesktopCenter", poDesktopCenter},
                                                  {"poMainFormCenter", poMainFormCenter},
                                                  {"poOwnerFormCenter", poOwnerFormCenter}}));
    else if (name == "Visible")
        SetVisible(value.AsBool());
    else if (name == "OldCreateOrder")
        SetOldCreateOrder(value.AsBool());
    else if (name == "PixelsPerInch")
        SetPixelsPerInch(value.AsInt());
    else if (name == "TextHeight")
        SetTextHeight(value.AsInt());
    else if (name == "OnCreate")
        BindEvent(OnCreate, value, context, "OnCreate");
    else if (name == "OnShow")
        BindEvent(OnShow, value, context, "OnShow");
    else if (name == "OnCloseQuery")
        BindEvent(OnCloseQuery, value, context, "OnCloseQuery");
    else if (name == "KeyPreview")
        SetKeyPreview(value.AsBool());
    else if (name == "OnKeyDown")
        BindEvent(OnKeyDown, value, context, "OnKeyDown");
    else if (name.starts_with("Font."))
        return SetFontProperty(FFont, name.substr(5), value);
    else
        return false;
    return true;
}

void TForm::Loaded()
{
    for (TControl* c : FControls)
        c->Realign();
    // Splits the list for painting: controls below this index are the layout's and can be kept
    // composed in FBack, those added later are drawn anew over it. After a layout of 12 controls,
    // the next one inserted has index 12 and is not in the kept layer.
    FBackCount = FControls.size();
    FBackStale = true;
}

// Before the first Show there is no window, so the text is only stored; Show hands it to the new
// window.
void TForm::SetCaption(std::string value)
{
    FCaption = std::move(value);
    if (FWindow)
        FWindow->SetTitle(FCaption);
}

void TForm::SetColor(TColor value)
{
    FColor = value;
    // The colour is part of the kept layer: Invalidate alone would copy the old colour to the
    // window again.
    FBackStale = true;
    Invalidate();
}

// The border shifts every control and shrinks the area they live in: 10 on a 320 by 240 client
// area leaves 300 by 220, starting at 10, 10. So all are realigned and the kept layer is composed
// again whole.
void TForm::SetBorderWidth(int value)
{
    FBorderWidth = value;
    for (TControl* c : FControls)
        c->Realign();
    FBackStale = true;
    Invalidate();
}

// All size setters end here. Zero and negative sizes become 1, so an outer width of 4, which asks
// for a client width of -2, gives 1.
void TForm::SetClientSize(int width, int height)
{
    // Within what a window can hold, so that no size arithmetic after this overflows.
    width = static_cast<int>(std::clamp<long long>(width, 1, kMaxLayoutExtentPx));
    height = static_cast<int>(std::clamp<long long>(height, 1, kMaxLayoutExtentPx));
    // Compared after clamping, so an out-of-range request that ends at the present size costs no
    // realigning or painting.
    if (width == FClientWidth && height == FClientHeight)
        return;
    FClientWidth = width;
    FClientHeight = height;
    for (TControl* c : FControls)
        c->Realign();
    FBackStale = true;
    FPictureShown = false;
    if (FWindow)
        FWindow->SetClientSize(DeviceClientWidth(), DeviceClientHeight());
    Invalidate();
}

void TForm::SetVisible(bool value)
{
    // During construction the wish is only recorded. Showing now would open a window before the
    // layout is complete and before OnCreate has run; AfterConstruction acts on it.
    if (FCreating) {
        FVisible = value;
        return;
    }
    if (value)
        Show();
    else
        Hide();
}

void TForm::AfterConstruction()
{
    // Cleared before OnCreate, so that a handler setting Visible shows or hides the form at once.
    FCreating = false;
    if (OnCreate)
        Application->Guard([this] { OnCreate(this); });
    // Read after OnCreate, so the handler has the last word. If it has already shown the form,
    // this second Show returns early.
    if (FVisible)
        Show();
}

void TForm::Show()
{
    FCreating = false;
    if (!FWindow) {
        // The X resources that tell the scale come with the window's display: the first window is
        // made before the scale is known and grown, still hidden, once it is.
        FScale = DesktopScaleSoFar();
        FWindow = TNativeWindow::Create(FCaption, DeviceClientWidth(), DeviceClientHeight(),
                                        FBorderStyle == bsDialog && (FBorderIcons & biSystemMenu) == 0);
        // The client size stays in designed pixels and only the window grows: 320 by 240 at scale
        // 2 becomes 640 by 480.
        if (const int scale = DesktopScale(*FWindow, {FClientWidth, FClientHeight}); scale != FScale) {
            FScale = scale;
            FWindow->SetClientSize(DeviceClientWidth(), DeviceClientHeight());
        }
        FWindow->OnLateFrame = [this] { PlaceOnDesktop(); };
        FIconDue = true;
    }
    FVisible = true;
    if (FActiveControl == nullptr)
        MoveFocus(true);
    // A repeated Show of a window on screen stops here, without another OnShow or a new placing.
    // After a Hide it goes on, so OnShow runs at each showing.
    if (FWindow->Shown())
        return;
    // What the show event starts that can wait (a sound) waits for the first frame.
    Application->BeginFirstFrame();
    try {
        // No one sees the icon before the window: it goes to the server once the frame is there,
        // before the sounds that wait too, so that its pages are given back before those are read.
        if (std::exchange(FIconDue, false))
            Application->AfterFirstFrame([this, alive = std::weak_ptr<bool>(FAlive)] {
                // The form may be destroyed before this deferred call runs. The weak pointer
                // tells, and must be asked before any member is touched.
                if (!alive.expired())
                    HandOverIcon();
            });
        if (OnShow)
            Application->Guard([this] { OnShow(this); });
        // After OnShow, so that a size or position set there counts, and before the window is
        // shown, so that it doesn't appear in one place and jump to another.
        PlaceOnDesktop();
        FWindow->Show();
        PaintNow();
        // Walks a copy of the list, so that a control inserted or removed meanwhile can't
        // invalidate the loop.
        for (TControl* c : std::vector<TControl*>(FControls))
            if (!c->Visible())
                c->PrepareToShow();
    } catch (...) {
        // Each BeginFirstFrame is matched by one EndFirstFrame, also when showing fails.
        Application->EndFirstFrame();
        throw;
    }
    Application->EndFirstFrame();
}

void TForm::HandOverIcon()
{
    if (!FWindow)
        return;
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC icon = FindResourceA(module, "MAINICON", "ICON");
    // The icon is read straight from the resource, so this comes before the resource is freed.
    FWindow->SetIcon(LockResource(LoadResource(module, icon)), SizeofResource(module, icon));
    FreeResource(LoadResource(module, icon)); // the window system has its own copy
    ReleaseFreedResources();
}

// The window is kept, hidden, and the next Show uses it again with its scale.
void TForm::Hide()
{
    FVisible = false;
    if (FWindow)
        FWindow->Hide();
}

Uint32 TForm::WindowID() const
{
    return FWindow ? FWindow->ID() : 0;
}

bool TForm::Showing() const
{
    return FWindow && FWindow->Shown();
}

void TForm::PlaceOnDesktop()
{
    // The frame model stands in for the frame only where no window manager tells its own.
    const TFrameExtents frame = FWindow->FrameExtents().value_or(
        TFrameExtents{kFrameSidePx, kFrameSidePx, kFrameSidePx + kFrameCaptionPx, kFrameSidePx});
    const SDL_Rect area = FWindow->WorkArea();
    // Every other position value centres the window, frame included. On a 1920 by 1080 work area
    // at 0, 0, a 320 by 240 client area in the model frame gets left (1920 - 326) / 2 = 797 and
    // top (1080 - 271) / 2 = 404.
    if (FPosition != poDesigned && FPosition != poDefault && FPosition != poDefaultPosOnly) {
        const SDL_Point client = FWindow->ClientSize();
        FLeft = area.x + (area.w - (client.x + frame.Left + frame.Right)) / 2;
        FTop = area.y + (area.h - (client.y + frame.Top + frame.Bottom)) / 2;
    }
    // A window larger than the work area keeps its caption and its left edge on it.
    FLeft = std::max(FLeft, area.x);
    // Centring can give a negative offset: a frame 1006 wide on a work area of 800 at 0 gets -103,
    // raised to 0. Designed positions are held to the same limits.
    FTop = std::max(FTop, area.y);
    FWindow->SetFramePosition(FLeft, FTop, frame);
}

void TForm::Close()
{
    // Starts true, so a form without a handler closes.
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    if (std::find(Application->ModalForms().begin(), Application->ModalForms().end(), this) !=
        Application->ModalForms().end()) {
        // A modal form isn't hidden here: the result ends the loop in ShowModal, which does the
        // hiding.
        FModalResult = mrCancel;
        return;
    }
    Hide();
    if (Application->MainForm() == this)
        Application->Terminate();
}

TModalResult TForm::ShowModal()
{
    // Reset before Show, not after: a result from an earlier run would end the loop at once, while
    // one set by OnShow must be kept.
    FModalResult = mrNone;
    Show();
    Application->BeginModal(this);
    while (FModalResult == mrNone && !Application->Terminated())
        Application->HandleMessage();
    Application->EndModal();
    Hide();
    // The result is still mrNone when the application ended the loop; the caller then gets
    // mrCancel.
    return FModalResult == mrNone ? mrCancel : FModalResult;
}


void TForm::InsertControl(TControl* control)
{
    FControls.push_back(control);
}

void TForm::RemoveControl(TControl* control)
{
    const auto at = std::find(FControls.begin(), FControls.end(), control);
    // Looked up before the erase, while the index still holds. Removing index 2 of a lower layer
    // of 5 leaves 4; an unchanged count would draw the first later control into the kept layer.
    if (at != FControls.end() && static_cast<std::size_t>(at - FControls.begin()) < FBackCount)
        --FBackCount;
    std::erase(FControls, control);
    FBackStale = true;
    // These pointers don't own the control, so they are cleared lest they point to a destroyed
    // one.
    if (FActiveControl == control)
        FActiveControl = nullptr;
    if (FHover == control)
        FHover = nullptr;
    if (FCapture == control)
        FCapture = nullptr;
}

void TForm::ControlChanged(TControl* control)
{
    const auto at = std::find(FControls.begin(), FControls.end(), control);
    if (at != FControls.end() && static_cast<std::size_t>(at - FControls.begin()) < FBackCount &&
        !control->IsWindowed() && !FBackStale) {
        // Only where the control lies is composed again: a blinking headline costs its own box.
        const long long left = FBorderWidth + static_cast<long long>(control->Left());
        const long long top = FBorderWidth + static_cast<long long>(control->Top());
        // Clamped while still 64 bits wide, so that a far-off position can't overflow on its way
        // to int.
        SDL_Rect box{static_cast<int>(std::clamp<long long>(left, -kMaxLayoutExtentPx, kMaxLayoutExtentPx)),
                     static_cast<int>(std::clamp<long long>(top, -kMaxLayoutExtentPx, kMaxLayoutExtentPx)),
                     control->Width(), control->Height()};
        const SDL_Rect client = ClientRect();
        // A control wholly outside the client area adds nothing. Otherwise one rectangle grows
        // around all changes: 10 by 10 boxes at 0, 0 and 90, 90 make it 100 by 100.
        if (SDL_IntersectRect(&box, &client, &box))
            SDL_UnionRect(&FBackDirty, &box, &FBackDirty);
    }
    FDirty = true;
}

void TForm::ControlVisibilityChanged(TControl* control)
{
    // Only hiding the focused control moves the focus; a control that becomes visible doesn't take
    // it.
    if (!control->Visible() && FActiveControl == control)
        MoveFocus(true);
}

} // namespace vcl
