// TBitBtn: kinds, the classic raised look with hover, pressed and focus, mouse and key handling.
#include "Buttons.h"
#include "Text.h"

#include <algorithm>
#include <cctype>

namespace vcl {

// Implements a push button whose look is drawn once and then copied. Mouse and key handlers reduce
// input to the pressed and hot flags through SetLook, which asks for a repaint, and a completed
// press ends in Click. Paint calls DrawFace only when size, focus, pressed or hot differ from the
// kept picture, and DrawFace takes its text from DrawnCaption, a second cache. Whatever else
// alters the look has to drop these caches itself, as CaptionChanged does.
const TRegisterClass<TBitBtn> kBitBtnClass;

namespace {

struct KindInfo {
    TBitBtnKind kind;
    const char* ident;
    const char* caption;
    const char* glyph;
    TModalResult result;
};

// Indexed directly by the enum value in InfoOf, so the rows must stay in the order of TBitBtnKind
// with none left out. An empty glyph name means that the kind brings no picture.
constexpr KindInfo kKinds[] = {
    {bkCustom, "bkCustom", "", "", mrNone},         {bkOK, "bkOK", "OK", "BBOK", mrOk},
    {bkCancel, "bkCancel", "Cancel", "BBCANCEL", mrCancel}, {bkHelp, "bkHelp", "&Help", "BBHELP", mrNone},
    {bkYes, "bkYes", "&Yes", "BBYES", mrYes},       {bkNo, "bkNo", "&No", "BBNO", mrNo},
    {bkClose, "bkClose", "&Close", "BBCLOSE", mrNone}, {bkAbort, "bkAbort", "Abort", "BBABORT", mrAbort},
    {bkRetry, "bkRetry", "&Retry", "BBRETRY", mrRetry}, {bkIgnore, "bkIgnore", "&Ignore", "BBIGNORE", mrIgnore},
    {bkAll, "bkAll", "&All", "BBALL", mrAll},
};

const KindInfo& InfoOf(TBitBtnKind kind)
{
    return kKinds[kind];
}

// Draws in designed pixels on a surface `scale` times as large: a designed pixel is a square of
// scale x scale, so lines keep their look at every scale.
struct TPen {
    SDL_Surface* surface;
    int scale;

    void Fill(int x, int y, int w, int h, TColor color) const
    {
        SDL_Rect r{scale * x, scale * y, scale * w, scale * h};
        SDL_FillRect(surface, &r, MapColor(surface->format, color));
    }

    // A one-pixel frame: top and left in `light`, bottom and right in `dark`.
    void Bevel(int x, int y, int w, int h, TColor light, TColor dark) const
    {
        // The light lines stop one pixel short and the dark ones run full length, so the top right
        // and bottom left corners come out dark.
        Fill(x, y, w - 1, 1, light);
        Fill(x, y, 1, h - 1, light);
        Fill(x, y + h - 1, w, 1, dark);
        Fill(x + w - 1, y, 1, h, dark);
    }

    void DottedFrame(int x, int y, int w, int h) const
    {
        auto dot = [&](int px, int py) {
            // Parity of the position, not of a running count, picks the dots, so the four sides
            // agree at the corners where they overlap.
            if (((px + py) & 1) == 0)
                Fill(px, py, 1, 1, clBlack);
        };
        for (int i = 0; i < w; ++i) {
            dot(x + i, y);
            dot(x + i, y + h - 1);
        }
        for (int i = 0; i < h; ++i) {
            dot(x, y + i);
            dot(x + w - 1, y + i);
        }
    }
};

constexpr TColor kHotFace = 0xE6EBEC; // a lighter face while the pointer is over the button
constexpr int kGlyphSpacingPx = 4;

} // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 75, 25);
    FFont.OnChange = [this] { CaptionChanged(); };
}

void TBitBtn::CaptionChanged()
{
    // An empty record has scale 0, which no request matches since DrawFace asks for at least 1, so
    // the next drawing renders the text anew.
    FCaptionDrawn = TDrawnCaption{};
    // Paint's check doesn't look at caption or font; without this it would go on copying the old
    // text.
    FFace.reset();
    Invalidate();
}

void TBitBtn::SetCaption(std::string value)
{
    FCaption = std::move(value);
    // Set even for an empty string: from here on SetKind leaves the caption alone, whichever of
    // the two is called first.
    FCaptionStored = true;
    CaptionChanged();
}

// Overwrites modal result, cancel flag and glyph, so values meant to differ from the kind's must
// be set after it. A glyph resource that isn't found leaves the button without a picture.
void TBitBtn::SetKind(TBitBtnKind value)
{
    FKind = value;
    const KindInfo& info = InfoOf(value);
    if (!FCaptionStored)
        FCaption = info.caption;
    FModalResult = info.result;
    FCancel = value == bkCancel;
    FGlyph = TBitmap();
    CaptionChanged();
    if (*info.glyph != '\0') {
        HMODULE module = GetModuleHandleA(nullptr);
        if (FindResourceA(module, info.glyph, "BITMAP") != nullptr) {
            FGlyph.LoadFromResourceName(module, info.glyph);
            FGlyph.SetTransparent(true);
        }
    }
    Invalidate();
}

void TBitBtn::Click()
{
    // The result is stored before the handler runs, so OnClick finds it in place and can still
    // change it.
    if (Parent() != nullptr)
        Parent()->SetModalResult(FModalResult);
    if (OnClick)
        OnClick(this);
}

char TBitBtn::AccelChar() const
{
    int marked = -1;
    const std::string shown = text::StripAccelerator(Caption(), &marked);
    if (marked < 0)
        return 0;
    // The index refers to the text without its marker: "&Help" gives 'h'. The unsigned cast is
    // needed because tolower is undefined for negative char values.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(shown[static_cast<std::size_t>(marked)])));
}

void TBitBtn::SetLook(bool pressed, bool hot)
{
    // Moving the pointer within the button changes neither flag and so costs no repaint.
    if (pressed != FPressed || hot != FHot) {
        FPressed = pressed;
        FHot = hot;
        Invalidate();
    }
}

void TBitBtn::MouseDown(TMouseButton button, int x, int y)
{
    if (button != mbLeft)
        return;
    if (Parent() != nullptr)
        Parent()->SetActiveControl(this);
    FTracking = true;
    // The coordinates arrive relative to the button, while Contains is given them with the
    // button's own position added.
    SetLook(true, Contains(Left() + x, Top() + y));
}

void TBitBtn::MouseMove(int x, int y)
{
    const bool over = x >= 0 && y >= 0 && x < Width() && y < Height();
    // While the left button is held, dragging off the control raises it and coming back sinks it
    // again.
    SetLook(FTracking && over, over);
}

void TBitBtn::MouseUp(TMouseButton button, int x, int y)
{
    if (button != mbLeft || !FTracking)
        return;
    // The press is ended before Click, so a handler that runs a nested message loop finds the
    // button already released.
    FTracking = false;
    const bool over = x >= 0 && y >= 0 && x < Width() && y < Height();
    SetLook(false, over);
    if (over)
        Click();
}

void TBitBtn::MouseLeave()
{
    // FTracking stays set, so a drag that returns sinks the button again. Without a drag the
    // pressed look is kept, as a held space bar may be the cause.
    SetLook(FTracking ? false : FPressed, false);
}

bool TBitBtn::KeyDown(SDL_Keycode key)
{
    // Space only sinks the button and clicks on release in KeyUp; Enter clicks at once.
    if (key == SDLK_SPACE) {
        FSpaceDown = true;
        SetLook(true, FHot);
        return true;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        Click();
        return true;
    }
    return false;
}

bool TBitBtn::KeyUp(SDL_Keycode key)
{
    // A release counts only if the press came here and wasn't abandoned by CancelPress in between.
    if (key != SDLK_SPACE || !FSpaceDown)
        return false;
    FSpaceDown = false;
    SetLook(false, FHot);
    Click();
    return true;
}

void TBitBtn::CancelPress()
{
    FTracking = false;
    FSpaceDown = false;
    SetLook(false, FHot);
}

const TBitBtn::TDrawnCaption& TBitBtn::DrawnCaption(int scale)
{
    if (FCaptionDrawn.scale == scale)
        return FCaptionDrawn;
    FCaptionDrawn = TDrawnCaption{};
    FCaptionDrawn.scale = scale;
    int marked = -1;
    const std::string shown = text::StripAccelerator(Caption(), &marked);
    if (shown.empty())
        return FCaptionDrawn;
    // Placed in designed pixels, drawn at the device size.
    TTF_Font* face = text::FaceFor(FFont, shown);
    // Layout uses the scale 1 measurements, so the caption's place doesn't depend on the device
    // scale.
    FCaptionDrawn.width = text::TextWidth(face, shown);
    FCaptionDrawn.lineHeight = text::LineHeight(face);
    TTF_Font* drawnFace = scale == 1 ? face : text::FaceFor(FFont, shown, scale);
    FCaptionDrawn.text = text::RenderLine(drawnFace, shown, FFont.Color());
    if (marked >= 0) {
        const std::string_view before = std::string_view(shown).substr(0, static_cast<std::size_t>(marked));
        const std::string_view through = std::string_view(shown).substr(0, static_cast<std::size_t>(marked) + 1);
        // Measured in the face actually drawn, since widths at a larger size need not be exact
        // multiples of those at scale 1.
        const int from = text::TextWidth(drawnFace, before), till = text::TextWidth(drawnFace, through);
        FCaptionDrawn.underline = SDL_Rect{from, TTF_FontAscent(drawnFace) + scale, till - from, scale};
    }
    return FCaptionDrawn;
}

void TBitBtn::DrawFace(SDL_Surface* s, bool focused)
{
    // The surface is the whole button: its width tells how many device pixels a designed one takes.
    const int scale = std::max(s->w / std::max(Width(), 1), 1);
    const TPen pen{s, scale};
    int x = 0, y = 0, w = Width(), h = Height();
    pen.Fill(x, y, w, h, FHot && !FPressed ? kHotFace : clBtnFace);

    // Focus or a press adds an outer frame and moves the bevel inward: a 75 x 25 button leaves 73
    // x 23 starting at 1, 1.
    if (focused || FPressed) {
        pen.Bevel(x, y, w, h, cl3DDkShadow, cl3DDkShadow);
        x += 1, y += 1, w -= 2, h -= 2;
    }
    if (FPressed) {
        pen.Bevel(x, y, w, h, clBtnShadow, clBtnShadow);
    } else {
        pen.Bevel(x, y, w, h, clBtnHighlight, cl3DDkShadow);
        pen.Bevel(x + 1, y + 1, w - 2, h - 2, clBtnFace, clBtnShadow);
    }

    // The ring goes under the glyph and caption: an 18-pixel glyph in a 25-pixel button reaches it,
    // and dots across the picture look broken.
    if (focused)
        pen.DottedFrame(4, 4, Width() - 8, Height() - 8);

    // Glyph and caption side by side, the pair centred; pressed, everything moves by a pixel.
    const TDrawnCaption& caption = DrawnCaption(scale);
    // The picture holds two squares side by side, so its height, not its width, gives the side of
    // one.
    const int glyphSide = FGlyph.Empty() ? 0 : FGlyph.Height();
    const int spacing = glyphSide > 0 && caption.width > 0 ? kGlyphSpacingPx : 0;
    const int shift = FPressed ? 1 : 0;
    // With width 75, an 18-pixel glyph and a 20-pixel caption, (75 - 18 - 4 - 20) / 2 puts the
    // glyph at 16 and the caption at 38, each one more when pressed.
    int left = (Width() - glyphSide - spacing - caption.width) / 2 + shift;
    if (glyphSide > 0) {
        const SDL_Rect normal{0, 0, glyphSide, glyphSide};
        FGlyph.Draw(s, scale * left, scale * ((Height() - glyphSide) / 2 + shift), scale, &normal);
        left += glyphSide + spacing;
    }
    if (caption.text) {
        const int top = scale * ((Height() - caption.lineHeight) / 2 + shift);
        SDL_Rect to{scale * left, top, caption.text->w, caption.text->h};
        SDL_BlitSurface(caption.text.get(), nullptr, s, &to);
        if (!SDL_RectEmpty(&caption.underline)) {
            SDL_Rect line{scale * left + caption.underline.x, top + caption.underline.y, caption.underline.w,
                          caption.underline.h};
            SDL_FillRect(s, &line, MapColor(s->format, FFont.Color()));
        }
    }
}

void TBitBtn::Paint(const TPaintTarget& target)
{
    // The drawn button is kept until its look changes; a paint is one copy.
    const bool focused = Focused();
    const int n = target.scale;
    if (!FFace || FFace->w != n * Width() || FFace->h != n * Height() || FFaceFocused != focused ||
        FFacePressed != FPressed || FFaceHot != FHot) {
        FFace = CreateSurface(std::max(n * Width(), 1), std::max(n * Height(), 1));
        DrawFace(FFace.get(), focused);
        FFaceFocused = focused;
        FFacePressed = FPressed;
        FFaceHot = FHot;
    }
    // SDL keeps this clip on the target surface after the call returns.
    SDL_SetClipRect(target.surface, &target.clip);
    SDL_Rect to{target.originX, target.originY, FFace->w, FFace->h};
    SDL_BlitSurface(FFace.get(), nullptr, target.surface, &to);
}

bool TBitBtn::SetProperty(std::string_view name, const TValue& value, TLayoutContext& context)
{
    // Properties common to controls are tried first; false at the end tells the caller that the
    // name is unknown here, while a bad Kind value throws.
    if (SetControlProperty(name, value))
        return true;
    if (name == "Caption")
        SetCaption(value.AsString());
    else if (name == "Kind") {
        const std::string& id = value.AsIdent();
        const KindInfo* found = nullptr;
        for (const KindInfo& info : kKinds)
            if (id == info.ident)
                found = &info;
        if (found == nullptr)
            throw std::invalid_argument("unknown value " + id);
        SetKind(found->kind);
    } else if (name == "ModalResult")
        SetModalResult(value.AsInt());
    else if (name == "TabOrder")
        SetTabOrder(value.AsInt());
    else if (name == "Cancel")
        SetCancel(value.AsBool());
    else if (name == "ParentFont")
        SetParentFont(value.AsBool());
    else if (name == "OnClick")
        BindEvent(OnClick, value, context, "OnClick");
    else if (name == "Glyph.Data") {
        context.LoadPicture(value, FGlyph);
        FGlyph.SetTransparent(true);
        // The glyph isn't part of Paint's check either, so the kept picture has to go.
        FFace.reset();
    }
    else if (name.starts_with("Font."))
        return SetFontProperty(FFont, name.substr(5), value);
    else
        return false;
    return true;
}

void TBitBtn::Loaded()
{
    // Replaces the whole font, including what "Font." properties had set, unless ParentFont was
    // turned off.
    if (FParentFont && Parent() != nullptr)
        FFont.Assign(*Parent()->Font());
}

} // namespace vcl
