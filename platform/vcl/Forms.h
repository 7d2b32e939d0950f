// TForm, a top-level window built from a stored layout; the application object comes with it.
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Exception.h"
#include "Graphics.h"
#include "Streaming.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace vcl {

enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition : std::uint8_t {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
    poMainFormCenter, poOwnerFormCenter
};
using TBorderIcons = unsigned;
inline constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                              mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8;

// The one frame model: a fixed dialog frame of 3 pixels a side under a 25-pixel caption.
inline constexpr int kFrameSidePx = 3;
inline constexpr int kFrameCaptionPx = 25;

class TNativeWindow;
class TTimer;

class TForm : public TComponent, public TStreamable {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }

    // Reads the layout resource `resource` into this form (its properties, its components, the
    // published members and handlers); the constructor of a designed form calls it first.
    void InitInheritedComponent(const char* resource, const TPublished& published);

    // Outer size, frame included; setting it sizes the client area by the frame model.
    int Width() const { return FClientWidth + 2 * kFrameSidePx; }
    int Height() const { return FClientHeight + 2 * kFrameSidePx + kFrameCaptionPx; }
    void SetWidth(int value) { SetClientSize(value - 2 * kFrameSidePx, FClientHeight); }
    void SetHeight(int value) { SetClientSize(FClientWidth, value - 2 * kFrameSidePx - kFrameCaptionPx); }
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientWidth(int value) { SetClientSize(value, FClientHeight); }
    void SetClientHeight(int value) { SetClientSize(FClientWidth, value); }
    // The area the controls live in: the client area less BorderWidth on every side.
    int InnerWidth() const { return FClientWidth - 2 * FBorderWidth; }
    int InnerHeight() const { return FClientHeight - 2 * FBorderWidth; }
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    void SetLeft(int value) { FLeft = value; }
    void SetTop(int value) { FTop = value; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TFont* Font() { return &FFont; }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value) { FBorderStyle = value; }
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value) { FBorderIcons = value; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool value) { FOldCreateOrder = value; }
    bool DoubleBuffered() const { return FDoubleBuffered; }
    // Every paint is composed off screen and shown at once; the flag is kept for the code that asks.
    void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int value) { FTextHeight = value; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    // Visible before the end of construction only records the wish; afterwards it shows or hides.
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);

    // Makes the window visible: creates the system window, runs OnShow, places and shows it.
    void Show();
    void Hide();
    // Asks OnCloseQuery; when it lets the close go ahead the window hides, and closing the main
    // window ends the application.
    void Close();
    // Shows the form and runs a nested message loop until ModalResult is set; other windows take no
    // input meanwhile, but timers tick and every window paints.
    TModalResult ShowModal();
    // Marks the whole window for painting once no input is waiting.
    void Invalidate();
    // Composes the whole client area and shows it before returning; nothing while not on screen.
    void Repaint();
    // True while the window is on screen.
    bool Showing() const;

    // The control with the keyboard focus, or null.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* control);
    // Abandons the press in progress on any control (the window lost the keyboard or the pointer).
    void CancelPresses();
    // The controls in painting order, lowest first.
    const std::vector<TControl*>& Controls() const { return FControls; }

    // With KeyPreview the form's OnKeyDown sees each key before the focused control does (without
    // it, only while no control has the focus); a handler that sets Key to 0 keeps it from going on.
    // Keys held with Alt come too, with ssAlt: they press no button but by its access key.
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;
    TKeyEvent OnKeyDown;

    bool SetProperty(std::string_view name, const TValue& value, TLayoutContext& context) override;
    void Loaded() override;

    // Platform internals: called by the controls and the message loop.
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void ControlVisibilityChanged(TControl* control);
    // A control's look changed: the form repaints later, the layout's layer too when it is one of it.
    void ControlChanged(TControl* control);
    void AfterConstruction();
    bool NeedsPaint() const { return FDirty && Showing(); }
    void PaintNow();
    Uint32 WindowID() const;
    void HandleWindowEvent(const SDL_Event& event);
    void HandleInput(const SDL_Event& event);
    // The control that a press at this client point would reach, or null.
    TControl* ControlAt(int clientX, int clientY) const;
    TNativeWindow* NativeWindow() const { return FWindow.get(); }

    // Sets the client area directly.
    void SetClientSize(int width, int height);
    // Device pixels per designed pixel: the desktop's scale, fixed when the window is first shown (1
    // before). Sizes, positions and presses stay in designed pixels; only the screen is scaled.
    int Scale() const { return FScale; }
    // The client area on screen, in device pixels.
    int DeviceClientWidth() const { return FClientWidth * FScale; }
    int DeviceClientHeight() const { return FClientHeight * FScale; }

private:
    void ComposeInto(SDL_Surface* surface);
    // Paints the controls [from, to) that are (not) windowed, within `area` of the client area.
    // `kept`: the surface is the kept layer, and each control is told once it is drawn there.
    void ComposeLayer(SDL_Surface* surface, std::size_t from, std::size_t to, bool windowed,
                      const SDL_Rect& area, bool kept = false) const;
    bool BackFits(const SDL_Surface* surface) const;
    void RebuildBack(const SDL_Surface* like);
    // The window colour and the layout's graphic controls, within `area` of the client area.
    void ComposeLower(SDL_Surface* surface, const SDL_Rect& area, bool kept = false) const;
    // The largest part of `area` (client pixels) that one control of the lower layer paints opaque.
    SDL_Rect OpaqueCover(const SDL_Rect& area) const;
    SDL_Rect ClientRect() const { return SDL_Rect{0, 0, FClientWidth, FClientHeight}; }
    void MoveFocus(bool forward);
    void KeyDown(const SDL_KeyboardEvent& event);
    void SetHover(TWinControl* control);
    void PlaceOnDesktop();
    void HandOverIcon();

    std::unique_ptr<TNativeWindow> FWindow;
    // The icon waits for the first frame; a box shown and gone within it never hands one over.
    bool FIconDue = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    std::vector<TControl*> FControls;
    // The window colour and the layout's graphic controls change seldom: they are kept composed in
    // FBack, and a paint copies it and draws the sprites and buttons over it.
    std::size_t FBackCount = 0;
    SurfacePtr FBack;
    bool FBackStale = true;
    SDL_Rect FBackDirty{}; // the part of FBack to compose again, in the client area; empty for none
    bool FFirstPaintDone = false;
    bool FPictureShown = false; // the window's surface holds the last paint, and it is on screen
    TWinControl* FActiveControl = nullptr;
    TWinControl* FHover = nullptr;
    TWinControl* FCapture = nullptr;
    std::string FCaption;
    TFont FFont;
    TColor FColor = clBtnFace;
    int FLeft = 0, FTop = 0;
    int FClientWidth = 320, FClientHeight = 240;
    int FBorderWidth = 0;
    int FScale = 1;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    bool FOldCreateOrder = false;
    bool FDoubleBuffered = false;
    bool FKeyPreview = false;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    TModalResult FModalResult = mrNone;
    bool FVisible = false;
    bool FCreating = true;
    bool FDirty = true;
};

} // namespace vcl

// The Forms unit also declares the application object.
#include "Application.h"
