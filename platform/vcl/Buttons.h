// TBitBtn: a push button with a glyph and a caption whose kind supplies glyph, caption and result.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Graphics.h"
#include "Streaming.h"

namespace vcl {

enum TBitBtnKind : std::uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

class TBitBtn : public TWinControl, public TStreamable {
public:
    static constexpr const char* kClassName = "TBitBtn";
    explicit TBitBtn(TComponent* AOwner);
    const char* ClassName() const override { return kClassName; }

    // The caption as stored; "&" marks the access key. Empty: the kind's own caption.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string value);
    TBitBtnKind Kind() const { return FKind; }
    // The kind supplies the glyph (resource BB<KIND>), the standard caption and the modal result.
    void SetKind(TBitBtnKind value);
    // 18 x 18 glyph beside its greyed twin; its bottom-left colour is transparent.
    TBitmap* Glyph() { return &FGlyph; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    TFont* Font() { return &FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value) { FParentFont = value; }
    TNotifyEvent OnClick;

    // Stores the modal result in the form, then runs OnClick.
    void Click() override;
    void Paint(const TPaintTarget& target) override;
    void MouseDown(TMouseButton button, int x, int y) override;
    void MouseUp(TMouseButton button, int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseLeave() override;
    bool KeyDown(SDL_Keycode key) override;
    bool KeyUp(SDL_Keycode key) override;
    void CancelPress() override;
    char AccelChar() const override;
    bool IsCancel() const override { return FCancel; }
    bool SetProperty(std::string_view name, const TValue& value, TLayoutContext& context) override;
    void Loaded() override;

private:
    // The caption as drawn at one scale, kept while caption, font and scale stay, so that a new look
    // needs no face of the font.
    struct TDrawnCaption {
        int scale = 0;
        SurfacePtr text;     // null for no caption
        int width = 0;       // in designed pixels
        int lineHeight = 0;  // in designed pixels
        SDL_Rect underline{}; // under the access key, from the text's corner in device pixels; empty for none
    };
    void SetLook(bool pressed, bool hot);
    void CaptionChanged();
    const TDrawnCaption& DrawnCaption(int scale);
    void DrawFace(SDL_Surface* surface, bool focused);
    std::string FCaption;
    bool FCaptionStored = false;
    TBitBtnKind FKind = bkCustom;
    TBitmap FGlyph;
    TModalResult FModalResult = mrNone;
    bool FCancel = false;
    TFont FFont;
    bool FParentFont = true;
    bool FPressed = false;   // drawn sunk
    bool FTracking = false;  // the left button went down on us and is still down
    bool FHot = false;       // the pointer is over us
    bool FSpaceDown = false;
    TDrawnCaption FCaptionDrawn;
    SurfacePtr FFace; // the button as last drawn, with the look it was drawn in
    bool FFaceFocused = false, FFacePressed = false, FFaceHot = false;
};

} // namespace vcl
