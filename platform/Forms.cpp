// TForm: building, sizing, painting and input routing; TApplication: the message loop and timers.
#include "Forms.h"
#include "Dialogs.h"
#include "MMSystem.h"
#include "ExtCtrls.h"
#include "NativeWindow.h"
#include "Text.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vcl {

namespace {
// Runs forms and their controls on SDL with a single message loop. HandleMessage paints the forms
// marked dirty, waits for an event or the next timer, dispatches the event to the form that owns
// the window, then fires the timers that are due. A form finds the control under the mouse or with
// the focus and passes the input on; changes come back as a dirty mark, and as a stale mark when
// they touch the kept lower picture. The native window is made at the first Show, so code that can
// run earlier tests FWindow.
TApplication TheApplication;

// Codes other than right and middle come out as left, so HandleInput has to turn extra buttons
// away before it converts a press.
TMouseButton ButtonOf(Uint8 sdlButton)
{
    return sdlButton == SDL_BUTTON_RIGHT ? mbRight : sdlButton == SDL_BUTTON_MIDDLE ? mbMiddle : mbLeft;
}

// The message for a display that cannot be opened, naming the one that was tried.
std::string DisplayFailure(const std::string& reason)
{
    const char* display = SDL_getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "couldn't open a display: DISPLAY is not set (" + reason + ")";
    return std::string("couldn't open the display ") + display + ": " + reason;
}

TShiftState ShiftOf(Uint8 sdlButton, Uint8 clicks)
{
    // An SDL mouse-button event carries no modifier keys, so they are read from the keyboard state
    // when the press is handled.
    const SDL_Keymod mods = SDL_GetModState();
    TShiftState s = 0;
    if (mods & KMOD_SHIFT)
        s |= ssShift;
    if (mods & KMOD_ALT)
        s |= ssAlt;
    if (mods & KMOD_CTRL)
        s |= ssCtrl;
    s |= sdlButton == SDL_BUTTON_LEFT ? ssLeft : sdlButton == SDL_BUTTON_RIGHT ? ssRight : ssMiddle;
    if (clicks >= 2)
        s |= ssDouble;
    return s;
}
} // namespace

TApplication* const Application = &TheApplication;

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

// The loop below ends only because a dying control leaves FControls through RemoveControl; a
// control that stayed listed would be deleted twice. Taking the last one keeps each removal at the
// end of the list.
TForm::~TForm()
{
    // The form destroys every control it holds, owned or not; owned components follow in the base.
    while (!FControls.empty())
        delete FControls.back();
    FWindow.reset();
    Application->RemoveForm(this);
}

void TForm::InitInheritedComponent(const char* resource, const TPublished& published)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, resource, "RCDATA");
    const void* data = LockResource(LoadResource(module, found));
    // Only the end of the find, load and lock chain is tested, so one message covers a failure at
    // any of its steps.
    if (data == nullptr)
        throw EReadError(std::string("Resource ") + resource + " not found");
    // The view takes its length from the resource size, so the layout text needs no terminating
    // zero.
    ReadLayout(std::string_view(static_cast<const char*>(data), SizeofResource(module, found)), resource, *this,
               published);
}

// Returns false for a name the form does not know, which leaves the verdict to the caller. Names
// with the prefix "Font." lose these five characters and go to the font: "Font.Color" arrives
// there as "Color".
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
    // Draws the line between the two picture layers: controls present now belong to the kept lower
    // picture, while those inserted later, from this index on, are painted afresh each time.
    FBackCount = FControls.size();
    FBackStale = true;
}

void TForm::SetCaption(std::string value)
{
    FCaption = std::move(value);
    if (FWindow)
        FWindow->SetTitle(FCaption);
}

void TForm::SetColor(TColor value)
{
    FColor = value;
    FBackStale = true;
    Invalidate();
}

void TForm::SetBorderWidth(int value)
{
    FBorderWidth = value;
    // Control positions count from inside the border, so a new width changes the inner area they
    // align to and moves the lower picture as well.
    for (TControl* c : FControls)
        c->Realign();
    FBackStale = true;
    Invalidate();
}

void TForm::SetClientSize(int width, int height)
{
    // At least one pixel each way: a request for 0 by -5 becomes 1 by 1. An unchanged size then
    // returns early, without realigning, resizing or repainting.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == FClientWidth && height == FClientHeight)
        return;
    FClientWidth = width;
    FClientHeight = height;
    // The new size is stored before this loop, because the controls align themselves to the form's
    // current measures.
    for (TControl* c : FControls)
        c->Realign();
    FBackStale = true;
    if (FWindow)
        FWindow->SetClientSize(width, height);
    Invalidate();
}

void TForm::SetVisible(bool value)
{
    // While the form is being built the wish is only noted; AfterConstruction acts on it once
    // OnCreate has run.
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
    // Cleared before OnCreate, so that a handler that sets the visibility shows or hides the
    // window at once. If it has shown the form already, the Show below finds the window up and
    // does not run OnShow again.
    FCreating = false;
    if (OnCreate)
        Application->Guard([this] { OnCreate(this); });
    if (FVisible)
        Show();
}

void TForm::Show()
{
    FCreating = false;
    // Hide keeps the native window, so this block runs for the first Show only and later ones
    // reuse window and icon.
    if (!FWindow) {
        FWindow = std::make_unique<TNativeWindow>(FCaption, FClientWidth, FClientHeight,
                                                  FBorderStyle == bsDialog && (FBorderIcons & biSystemMenu) == 0);
        HMODULE module = GetModuleHandleA(nullptr);
        HRSRC icon = FindResourceA(module, "MAINICON", "ICON");
        FWindow->SetIcon(LockResource(LoadResource(module, icon)), SizeofResource(module, icon));
    }
    FVisible = true;
    if (FActiveControl == nullptr)
        MoveFocus(true);
    // Calling Show on a visible window ends here: OnShow, the placing and the immediate paint
    // belong to the change from hidden to shown.
    if (FWindow->Shown())
        return;
    if (OnShow)
        Application->Guard([this] { OnShow(this); });
    PlaceOnDesktop();
    FWindow->Show();
    // Paints at once instead of leaving it to the loop, so the window has its content before Show
    // returns.
    PaintNow();
}

void TForm::Hide()
{
    FVisible = false;
    if (FWindow)
        FWindow->Hide();
}

bool TForm::Showing() const
{
    return FWindow && FWindow->Shown();
}

void TForm::PlaceOnDesktop()
{
    // FLeft and FTop name the outer corner of the frame, while SDL places the client area, hence
    // the added side and caption. Every position not listed here is centred on the first display.
    if (FPosition == poDesigned || FPosition == poDefault || FPosition == poDefaultPosOnly) {
        FWindow->SetClientPosition(FLeft + kFrameSidePx, FTop + kFrameSidePx + kFrameCaptionPx);
        return;
    }
    SDL_Rect desktop{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0)
        SDL_GetDisplayBounds(0, &desktop);
    // Centres the outer size: on a desktop 1920 wide that starts at 0, a form 770 wide gets a left
    // edge of 575.
    FLeft = desktop.x + (desktop.w - Width()) / 2;
    FTop = desktop.y + (desktop.h - Height()) / 2;
    FWindow->SetClientPosition(FLeft + kFrameSidePx, FTop + kFrameSidePx + kFrameCaptionPx);
}

void TForm::Close()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    // A modal form is not hidden here: setting the result ends the loop in ShowModal, which then
    // hides the form itself.
    if (std::find(Application->ModalForms().begin(), Application->ModalForms().end(), this) !=
        Application->ModalForms().end()) {
        FModalResult = mrCancel;
        return;
    }
    Hide();
    if (Application->MainForm() == this)
        Application->Terminate();
}

TModalResult TForm::ShowModal()
{
    // Reset first, since a result left from an earlier showing would end the loop before it
    // handled a message.
    FModalResult = mrNone;
    Show();
    Application->BeginModal(this);
    // A nested message loop, so timers and painting go on for the other forms too. Terminate also
    // ends it, and the result is then still mrNone, which is reported as mrCancel.
    while (FModalResult == mrNone && !Application->Terminated())
        Application->HandleMessage();
    Application->EndModal();
    Hide();
    return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TForm::Invalidate()
{
    FDirty = true;
}

// Unlike Invalidate, this paints before it returns. A hidden form only keeps the mark.
void TForm::Repaint()
{
    FDirty = true;
    if (Showing())
        PaintNow();
}

void TForm::PaintNow()
{
    SDL_Surface* surface = FWindow ? FWindow->Surface() : nullptr;
    // Without a surface the dirty mark stays set, so the paint is still owed.
    if (surface == nullptr)
        return;
    ComposeInto(surface);
    FWindow->Present();
    FDirty = false;
}

// Paints the controls with indices from `from` up to but not including `to`, in list order, and of
// these only the windowed or only the plain ones. Later controls therefore cover earlier ones.
void TForm::ComposeLayer(SDL_Surface* surface, std::size_t from, std::size_t to, bool windowed) const
{
    const SDL_Rect inner{FBorderWidth, FBorderWidth, InnerWidth(), InnerHeight()};
    for (std::size_t i = from; i < to; ++i) {
        TControl* c = FControls[i];
        if (c->IsWindowed() != windowed || !c->Visible())
            continue;
        const SDL_Rect box{FBorderWidth + c->Left(), FBorderWidth + c->Top(), c->Width(), c->Height()};
        SDL_Rect clip;
        // The clip is the part of the control inside the border; a control wholly outside it is
        // not painted.
        if (SDL_IntersectRect(&box, &inner, &clip))
            c->Paint(TPaintTarget{surface, box.x, box.y, clip});
    }
    // Painting may leave a control's clip on the surface, and the next drawing would be cut to it.
    SDL_SetClipRect(surface, nullptr);
}

// Size and pixel format must both match, because ComposeInto copies the rows as raw bytes.
bool TForm::BackFits(const SDL_Surface* surface) const
{
    return FBack && FBack->w == surface->w && FBack->h == surface->h &&
           FBack->format->format == surface->format->format;
}

void TForm::RebuildBack(const SDL_Surface* like)
{
    if (!BackFits(like)) {
        FBack.reset(SDL_CreateRGBSurfaceWithFormat(0, like->w, like->h, like->format->BitsPerPixel,
                                                   like->format->format));
        CheckSdl(FBack != nullptr, "couldn't keep the window's picture");
    }
    ComposeLower(FBack.get());
    FBackStale = false;
}

void TForm::ComposeLower(SDL_Surface* surface) const
{
    SDL_SetClipRect(surface, nullptr);
    SDL_FillRect(surface, nullptr, MapColor(surface->format, FColor));
    ComposeLayer(surface, 0, FBackCount, false);
}

void TForm::ComposeInto(SDL_Surface* surface)
{
    // Painting order: the window colour, pictures and labels in creation order, the controls
    // added later (the sprites), then the windowed controls above them all. The lower part is kept
    // from the second paint on; the first paint, at start-up, composes straight into the window.
    if (!FBack && !FFirstPaintDone) {
        FFirstPaintDone = true;
        ComposeLower(surface);
    } else {
        if (FBackStale || !BackFits(surface))
            RebuildBack(surface);
        SDL_LockSurface(surface);
        // Only the visible pixels are copied: 770 pixels of 4 bytes make 3080 bytes. The two
        // surfaces may pad their rows differently, so each row start is computed from its own
        // pitch.
        const auto rowBytes = static_cast<std::size_t>(surface->w) * surface->format->BytesPerPixel;
        for (int y = 0; y < surface->h; ++y)
            std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch,
                        static_cast<const Uint8*>(FBack->pixels) + y * FBack->pitch, rowBytes);
        SDL_UnlockSurface(surface);
    }
    ComposeLayer(surface, FBackCount, FControls.size(), false);
    // Windowed controls are left out of both layers before this, so the pass covers the whole
    // list, including those created with the layout.
    ComposeLayer(surface, 0, FControls.size(), true);
}

void TForm::InsertControl(TControl* control)
{
    FControls.push_back(control);
}

void TForm::RemoveControl(TControl* control)
{
    const auto at = std::find(FControls.begin(), FControls.end(), control);
    // Has to come before the erase, while the index is still known. With FBackCount at 10,
    // removing index 4 makes it 9, and removing index 12 leaves it; otherwise a later control
    // would slip into the lower picture.
    if (at != FControls.end() && static_cast<std::size_t>(at - FControls.begin()) < FBackCount)
        --FBackCount;
    std::erase(FControls, control);
    FBackStale = true;
    // The form keeps three bare pointers to controls; each is dropped here, or later input would
    // go to a destroyed control.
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
    // Only a plain control of the lower layer spoils the kept picture. A change to a later
    // control, such as a sprite, costs a repaint but no rebuild.
    if (at != FControls.end() && static_cast<std::size_t>(at - FControls.begin()) < FBackCount &&
        !control->IsWindowed())
        FBackStale = true;
    FDirty = true;
}

void TForm::ControlVisibilityChanged(TControl* control)
{
    // The hidden control is no longer a candidate in MoveFocus, so the focus goes to the first
    // visible one in tab order, or to none.
    if (!control->Visible() && FActiveControl == control)
        MoveFocus(true);
}

void TForm::SetActiveControl(TWinControl* control)
{
    if (control != FActiveControl) {
        FActiveControl = control;
        Invalidate();
    }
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
    // The stable sort keeps controls with equal tab orders in the order they were inserted.
    std::stable_sort(order.begin(), order.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    auto it = std::find(order.begin(), order.end(), FActiveControl);
    if (it == order.end()) {
        SetActiveControl(forward ? order.front() : order.back());
        return;
    }
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    // Adding n keeps the dividend from going negative: stepping back from 0 among 3 gives (0 - 1 +
    // 3) % 3 = 2, the last control.
    const std::ptrdiff_t at = ((it - order.begin()) + (forward ? 1 : -1) + n) % n;
    SetActiveControl(order[static_cast<std::size_t>(at)]);
}

// Searches in the reverse of the painting order, windowed controls first and the latest inserted
// first, so the press goes to the control seen on top. A point on the border hits nothing.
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

Uint32 TForm::WindowID() const
{
    return FWindow ? FWindow->ID() : 0;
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
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Invalidate();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        // No more motion arrives once the pointer is outside, so the hovered control must be told
        // here.
        SetHover(nullptr);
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
    const int b = FBorderWidth;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: {
        const Uint8 sdl = event.button.button;
        if (sdl != SDL_BUTTON_LEFT && sdl != SDL_BUTTON_RIGHT && sdl != SDL_BUTTON_MIDDLE)
            return;
        TControl* target = ControlAt(event.button.x, event.button.y);
        if (target == nullptr)
            return;
        // Turns window coordinates into the control's own: with no border, a press at 400, 160 on
        // a control at 318, 150 arrives as 82, 10.
        const int x = event.button.x - b - target->Left(), y = event.button.y - b - target->Top();
        if (auto* w = dynamic_cast<TWinControl*>(target)) {
            // From a left press until its release, motion and release go to this control even when
            // the pointer has left it.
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
            // The capture is dropped before MouseUp, since that call may run a handler with its
            // own message loop, where a leftover capture would draw in the mouse input.
            if (event.button.button == SDL_BUTTON_LEFT)
                FCapture = nullptr;
            w->MouseUp(ButtonOf(event.button.button), event.button.x - b - w->Left(), event.button.y - b - w->Top());
        }
        break;
    case SDL_MOUSEMOTION: {
        TWinControl* w = FCapture;
        // During a capture the hover stays as it was; other controls do not light up under a held
        // button.
        if (w == nullptr) {
            w = dynamic_cast<TWinControl*>(ControlAt(event.motion.x, event.motion.y));
            SetHover(w);
        }
        if (w != nullptr)
            w->MouseMove(event.motion.x - b - w->Left(), event.motion.y - b - w->Top());
        break;
    }
    case SDL_KEYDOWN: {
        // Only the first event of a held key counts, so holding a key does not repeat its action.
        if (event.key.repeat)
            return;
        const SDL_Keycode key = event.key.keysym.sym;
        const Uint16 mods = event.key.keysym.mod;
        if (key == SDLK_TAB) {
            MoveFocus((mods & KMOD_SHIFT) == 0);
            return;
        }
        // SDL's letter codes are lower case, so AccelChar has to give lower case to match. Alt
        // with a letter that no visible control claims ends here and does not reach the focused
        // control.
        if ((mods & KMOD_ALT) && key >= SDLK_a && key <= SDLK_z) {
            for (TControl* c : FControls)
                if (auto* w = dynamic_cast<TWinControl*>(c);
                    w != nullptr && w->Visible() && w->AccelChar() == static_cast<char>(key)) {
                    w->Click();
                    // Leaves at once, because the click may have added or removed controls and so
                    // broken the iteration.
                    return;
                }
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
        break;
    }
    case SDL_KEYUP:
        if (FActiveControl != nullptr)
            FActiveControl->KeyUp(event.key.keysym.sym);
        break;
    default:
        break;
    }
}

// ---- TApplication

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    // The forms and their controls go first, while the libraries they use are still up.
    DestroyComponents();
    text::ReleaseFaces();
    if (TTF_WasInit())
        TTF_Quit();
    // The sound device is silenced and left to the end of the process: closing it waits for
    // buffers to drain, which would make quitting feel slow.
    PlaySoundA(nullptr, nullptr, SND_PURGE);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void TApplication::Initialize()
{
    // The shared-memory framebuffer: an OpenGL-backed one costs start-up time and memory without a GPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Closing the last window is a close request to the form, not a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A press that also focuses the window is a press like any other.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A poll handles everything waiting, also what a handler queued during an earlier wait.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    // Before the video starts: SDL keeps the handler it finds and puts it back when it quits.
    TNativeWindow::IgnoreStaleWindowErrors();
    // Whether a driver was asked for by name (SDL reads the hint from the environment as well).
    const bool driverChosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw Exception(DisplayFailure(SDL_GetError()));
    // When no display answers, SDL falls back to a driver that shows nothing, and the game would run
    // unseen for ever: those drivers are for whoever names them (the tests).
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Exception(DisplayFailure("no X11 or Wayland display answered"));
    }
    // From here on Terminate goes through the event queue and ShowException may open a box; a
    // failure before this point reaches standard error only.
    FVideoReady = true;
    // Overlaps with reading the window's layout and pictures.
    text::StartFontLookup();
    FQuitEvent = SDL_RegisterEvents(1);
    if (TTF_Init() != 0)
        throw Exception(std::string("couldn't start the font renderer: ") + TTF_GetError());
}

void TApplication::AddForm(TForm* form)
{
    FForms.push_back(form);
}

void TApplication::RemoveForm(TForm* form)
{
    std::erase(FForms, form);
    // A destroyed form left on the modal stack would keep blocking the input of all the others.
    std::erase(FModalStack, form);
    if (FMainForm == form)
        FMainForm = nullptr;
}

void TApplication::RemoveTimer(TTimer* timer)
{
    std::erase(FTimers, timer);
}

void TApplication::AfterFormCreated(TForm* form)
{
    // The first form created becomes the main one, and is so before its OnCreate runs.
    if (FMainForm == nullptr)
        FMainForm = form;
    form->AfterConstruction();
}

void TApplication::Run()
{
    if (FMainForm != nullptr && !FMainForm->Visible())
        FMainForm->Show();
    while (!FTerminated)
        HandleMessage();
}

void TApplication::Terminate()
{
    if (!FVideoReady) {
        FTerminated = true;
        return;
    }
    // The queued event wakes a loop that is waiting and lets input queued earlier be handled
    // first. Without video there is no loop to wake, so the flag is set directly.
    SDL_Event quit{};
    quit.type = FQuitEvent;
    SDL_PushEvent(&quit);
}

void TApplication::ShowException(const std::exception& e)
{
    std::fprintf(stderr, "%s\n", e.what());
    std::fflush(stderr);
    if (!FVideoReady)
        return;
    try {
        MessageBox(e.what(), FTitle, true);
    } catch (const std::exception&) {
        // Already on standard error; a box that cannot be drawn must not end the program.
    }
}

bool TApplication::InputWaiting() const
{
    // Only presses and keys hold a paint back; motion must not starve an animation.
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_KEYDOWN, SDL_KEYUP) || SDL_HasEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
}

// Gives -1 when no timer is enabled and 0 when one is overdue. With the clock at 1000 and timers
// due at 1050 and 1200 the answer is 50.
int TApplication::MsUntilNextTimer() const
{
    const Uint64 now = SDL_GetTicks64();
    long long wait = -1;
    for (const TTimer* t : FTimers) {
        if (!t->Enabled())
            continue;
        const long long left = t->DueAt() > now ? static_cast<long long>(t->DueAt() - now) : 0;
        wait = wait < 0 ? left : std::min(wait, left);
    }
    // The cap keeps a very long wait within an int; -1 passes through unchanged.
    return static_cast<int>(std::min(wait, 1LL << 30));
}

void TApplication::FireDueTimers()
{
    const Uint64 now = SDL_GetTicks64();
    // The due timers are gathered first, because a tick may add or remove timers while FTimers is
    // being walked. They fire in order of their due times.
    std::vector<TTimer*> due;
    for (TTimer* t : FTimers)
        if (t->Enabled() && t->DueAt() <= now)
            due.push_back(t);
    std::stable_sort(due.begin(), due.end(), [](TTimer* a, TTimer* b) { return a->DueAt() < b->DueAt(); });
    for (TTimer* t : due) {
        // A handler before it may have stopped or destroyed it (a nested loop can run in a handler).
        if (std::find(FTimers.begin(), FTimers.end(), t) == FTimers.end() || !t->Enabled() || t->DueAt() > now)
            continue;
        Guard([t, now] { t->Tick(now); });
    }
}

TForm* TApplication::FormOfWindow(Uint32 windowId) const
{
    for (TForm* f : FForms)
        if (f->WindowID() == windowId && windowId != 0)
            return f;
    return nullptr;
}

void TApplication::Dispatch(const SDL_Event& event)
{
    if (event.type == FQuitEvent) {
        FTerminated = true;
        return;
    }
    if (event.type == SDL_QUIT) { // the system asks the program to end
        // Takes the same way as the window's close button, so OnCloseQuery can still refuse.
        if (FMainForm != nullptr)
            Guard([this] { FMainForm->Close(); });
        else
            Terminate();
        return;
    }
    Uint32 windowId = 0;
    bool input = true;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        windowId = event.window.windowID;
        // Of the window events only the close request counts as input; exposure and resizing must
        // reach the forms under a modal box, or they would not be repainted.
        input = event.window.event == SDL_WINDOWEVENT_CLOSE;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        windowId = event.button.windowID;
        break;
    case SDL_MOUSEMOTION:
        windowId = event.motion.windowID;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        windowId = event.key.windowID;
        break;
    default:
        return;
    }
    TForm* form = FormOfWindow(windowId);
    if (form == nullptr)
        return;
    // Under a modal box the other windows paint but take no input.
    if (input && !FModalStack.empty() && form != FModalStack.back())
        return;
    if (event.type == SDL_WINDOWEVENT)
        Guard([&] { form->HandleWindowEvent(event); });
    else
        Guard([&] { form->HandleInput(event); });
}

void TApplication::HandleMessage()
{
    // Walks a copy, so a form that joins or leaves the list meanwhile does not upset the loop.
    for (TForm* f : std::vector<TForm*>(FForms))
        if (f->NeedsPaint() && !InputWaiting())
            f->PaintNow();
    const int wait = MsUntilNextTimer();
    SDL_Event event;
    // A negative wait means no timer is running, so the loop sleeps until an event comes.
    // Otherwise a timeout returns 0, and the timers are checked without a dispatch.
    const int got = wait < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, wait);
    if (got)
        Dispatch(event);
    FireDueTimers();
}

// Handles what is already waiting and returns without sleeping. Once a quit event has set
// FTerminated, the rest of the queue is left alone.
void TApplication::ProcessMessages()
{
    SDL_Event event;
    while (!FTerminated && SDL_PollEvent(&event))
        Dispatch(event);
    FireDueTimers();
    for (TForm* f : std::vector<TForm*>(FForms))
        if (f->NeedsPaint())
            f->PaintNow();
}

} // namespace vcl
