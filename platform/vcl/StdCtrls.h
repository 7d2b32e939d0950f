// TLabel: a text control that can size itself to its text, wrap it and align it in its box.
#pragma once

#include "Controls.h"
#include "Graphics.h"
#include "Streaming.h"

#include <SDL_ttf.h>

#include <tuple>

namespace vcl {

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };

class TLabel : public TControl, public TStreamable {
public:
    static constexpr const char* kClassName = "TLabel";
    explicit TLabel(TComponent* AOwner);
    const char* ClassName() const override { return kClassName; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string value);
    // Changing the font redraws the label in it.
    TFont* Font() { return &FFont; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    // AutoSize fits the box to the text; with WordWrap the width stays and the height grows.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    // Transparent draws the text only; otherwise the box is filled with Color first.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value) { FParentFont = value; }
    // The lines as laid out for the current box; kept until the caption, font or width change.
    const std::vector<std::string>& Lines();

    void Paint(const TPaintTarget& target) override;
    void Composed() override { FRendered.reset(); }
    void PrepareToShow() override;
    bool SetProperty(std::string_view name, const TValue& value, TLayoutContext& context) override;
    void Loading() override { FLoading = true; }
    void Loaded() override;

protected:
    void VisibleChanged() override;

private:
    void Changed();
    void FontChanged();
    void AdjustBounds();
    TTF_Font* Face();
    std::string FCaption;
    TFont FFont;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FTransparent = false;
    bool FParentFont = true;
    bool FLoading = false;
    TColor FColor = clBtnFace;
    std::vector<std::string> FLines;
    int FLinesWidth = -1; // the width FLines were laid out for; -1 when they must be laid out again
    std::tuple<std::string, int, TFontStyles> FLinesFont; // the font they were laid out in
    bool FBoundsStale = false; // AutoSize's fitting waits until the label is shown
    void Render(int scale);
    SurfacePtr FRendered; // the laid-out text, kept until caption, font, box or scale change
    // The part of FRendered that is drawn, and where it lies in the box the text is laid out in: a
    // single line is kept as the font renderer drew it, with no copy the size of the box.
    SDL_Rect FRenderedPart{0, 0, 0, 0};
    SDL_Point FRenderedAt{0, 0};
    int FRenderedWidth = -1;
    int FRenderedScale = 0;
    int FRenderedBlock = 0; // the text's height in designed pixels
};

} // namespace vcl
