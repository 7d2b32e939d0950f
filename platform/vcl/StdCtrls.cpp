// TLabel: layout of its text in its box, and painting from a cache of the drawn text.
#include "StdCtrls.h"
#include "Forms.h"
#include "Text.h"

#include <algorithm>

namespace vcl {

// Keeps a caption laid out as lines, sizes the control to them and paints them from a cached
// drawing. Setters that can alter the lines or their horizontal place go through Changed, which
// drops both caches, fits the box and asks for a repaint; the rest leave the caches alone.
// AdjustBounds measures what Lines lays out, and Paint calls Render when the drawing is gone or
// was made for another width or scale. Fitting is held back between Loading and Loaded and while
// the label is hidden. This static object makes the class known to stored layouts.
const TRegisterClass<TLabel> kLabelClass;

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
    // Font() hands out the font itself, so the label learns of edits made through it by this
    // callback.
    FFont.OnChange = [this] { FontChanged(); };
}

void TLabel::SetCaption(std::string value)
{
    if (value != FCaption) {
        FCaption = std::move(value);
        Changed();
    }
}

void TLabel::SetAlignment(TAlignment value)
{
    // Render works the horizontal place of the lines into the drawing, so a new alignment needs a
    // new drawing.
    FAlignment = value;
    Changed();
}

void TLabel::SetLayout(TTextLayout value)
{
    // Paint applies the vertical place when it blits, so lines and drawing can stay.
    FLayout = value;
    Invalidate();
}

void TLabel::SetAutoSize(bool value)
{
    FAutoSize = value;
    Changed();
}

void TLabel::SetWordWrap(bool value)
{
    FWordWrap = value;
    Changed();
}

void TLabel::SetTransparent(bool value)
{
    FTransparent = value;
    Invalidate();
}

void TLabel::SetColor(TColor value)
{
    FColor = value;
    Invalidate();
}

void TLabel::Changed()
{
    // Both caches go before AdjustBounds, which measures through Lines and would otherwise fit the
    // box to the old text.
    FRendered.reset();
    FLinesWidth = -1;
    AdjustBounds();
    Invalidate();
}

// The lines depend on the font's name, height and style, so they stay valid while those match
// FLinesFont. With FLinesWidth at -1 there are no lines to keep and the full path runs.
void TLabel::FontChanged()
{
    // A new colour keeps the lines and the box: the text is only drawn again.
    if (FLinesWidth >= 0 && FLinesFont == std::make_tuple(FFont.Name(), FFont.Height(), FFont.Style())) {
        FRendered.reset();
        Invalidate();
        return;
    }
    Changed();
}

void TLabel::PrepareToShow()
{
    if (!FCaption.empty())
        Face();
}

void TLabel::VisibleChanged()
{
    // Catches up on the fitting that AdjustBounds put off while the label was hidden.
    if (Visible() && FBoundsStale)
        AdjustBounds();
}

void TLabel::Loaded()
{
    // Cleared first, since AdjustBounds, reached through Changed, does nothing while it is set.
    // With ParentFont on, the parent's font then replaces whatever Font values the layout gave.
    FLoading = false;
    if (FParentFont && Parent() != nullptr)
        FFont.Assign(*Parent()->Font());
    Changed();
}

TTF_Font* TLabel::Face()
{
    return text::FaceFor(FFont, FCaption);
}

const std::vector<std::string>& TLabel::Lines()
{
    // Without wrapping, 1 << 30 stands for an unlimited line, so a resized box keeps its lines.
    // With wrapping, a width going from 65 to 80 no longer matches FLinesWidth and the text is
    // laid out again.
    const int width = FWordWrap ? Width() : 1 << 30;
    if (FLinesWidth != width) {
        FLines = FCaption.empty() ? std::vector<std::string>{} : text::WrapLines(Face(), FCaption, width);
        FLinesWidth = width;
        FLinesFont = std::make_tuple(FFont.Name(), FFont.Height(), FFont.Style());
    }
    return FLines;
}

void TLabel::AdjustBounds()
{
    if (FLoading || !FAutoSize)
        return;
    // A hidden label takes no room that anyone sees: its text is measured once it shows.
    FBoundsStale = !Visible();
    if (FBoundsStale)
        return;
    // An empty caption needs no face: the box loses its height, and its width too unless wrapping
    // fixes that.
    if (FCaption.empty()) {
        SetBounds(Left(), Top(), FWordWrap ? Width() : 0, 0);
        return;
    }
    TTF_Font* face = Face();
    const std::vector<std::string>& lines = Lines();
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, text::TextWidth(face, line));
    const int height = static_cast<int>(lines.size()) * text::LineHeight(face);
    const int width = FWordWrap ? Width() : widest;
    // A right-aligned label keeps its right edge as it grows.
    const int left = FAlignment == taRightJustify ? Left() + Width() - width : Left();
    // A right-aligned label at left 100, 65 wide, whose text now takes 40 gets left 100 + 65 - 40
    // = 125, so its right edge stays at 165.
    SetBounds(left, Top(), width, height);
}

void TLabel::Render(int scale)
{
    // The lines and their pitch are those of the designed size; at a larger scale each line is drawn
    // with a face that many times as large, so the text keeps its place and stays sharp.
    TTF_Font* face = Face();
    const std::vector<std::string>& lines = Lines();
    const int lineHeight = scale * text::LineHeight(face);
    TTF_Font* drawnFace = scale == 1 ? face : text::FaceFor(FFont, FCaption, scale);
    // The larger face can be taller than the scaled pitch. With a designed line of 13 at scale 2
    // the pitch is 26; if the drawn face needs 27, one extra row keeps the last line from being
    // cut.
    const int overhang = std::max(text::LineHeight(drawnFace) - lineHeight, 0);
    const int width = scale * Width();
    const SDL_Rect box{0, 0, std::max(width, 1), std::max(lineHeight * static_cast<int>(lines.size()) + overhang, 1)};
    FRenderedWidth = Width();
    FRenderedScale = scale;
    // Kept in designed pixels because Paint places the block in those before scaling.
    FRenderedBlock = text::LineHeight(face) * static_cast<int>(lines.size());
    FRendered.reset();
    if (lines.size() == 1) {
        // Blended where it lies, the line's pixels give what its copy into a clear box would.
        SurfacePtr drawn = text::RenderLine(drawnFace, lines.front(), FFont.Color());
        if (drawn) {
            // Text wider than the box gives a negative x when centred or right-aligned: 120 in a
            // box of 100 centres at -10, so the part kept starts at pixel 10 of the line, is 100
            // wide and lies at 0.
            const int x = FAlignment == taCenter ? (width - drawn->w) / 2 : FAlignment == taRightJustify ? width - drawn->w : 0;
            const SDL_Rect at{x, 0, drawn->w, drawn->h};
            SDL_Rect shown;
            if (SDL_IntersectRect(&at, &box, &shown)) {
                SDL_SetSurfaceBlendMode(drawn.get(), SDL_BLENDMODE_BLEND);
                FRenderedPart = SDL_Rect{shown.x - x, shown.y, shown.w, shown.h};
                FRenderedAt = SDL_Point{shown.x, shown.y};
                FRendered = std::move(drawn);
                return;
            }
        }
    }
    // Paint blits FRendered without testing it, so a surface is made even when no line has a
    // visible pixel; that is why the box measures at least 1 by 1.
    FRendered.reset(SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, SDL_PIXELFORMAT_ARGB8888));
    CheckSdl(FRendered != nullptr, "couldn't draw the label " + Name());
    SDL_FillRect(FRendered.get(), nullptr, 0);
    FRenderedPart = box;
    FRenderedAt = SDL_Point{0, 0};
    int y = 0;
    for (const std::string& line : lines) {
        SurfacePtr drawn = text::RenderLine(drawnFace, line, FFont.Color());
        if (drawn) {
            const int w = drawn->w;
            const int x = FAlignment == taCenter ? (width - w) / 2 : FAlignment == taRightJustify ? width - w : 0;
            SDL_Rect at{x, y, w, drawn->h};
            // Copies colour and alpha unchanged, so the text is blended once, when Paint puts it
            // on the target.
            SDL_SetSurfaceBlendMode(drawn.get(), SDL_BLENDMODE_NONE);
            SDL_BlitSurface(drawn.get(), nullptr, FRendered.get(), &at);
        }
        // A line that gave no surface still takes up its height.
        y += lineHeight;
    }
    SDL_SetSurfaceBlendMode(FRendered.get(), SDL_BLENDMODE_BLEND);
}

void TLabel::Paint(const TPaintTarget& target)
{
    const int n = target.scale;
    SDL_SetClipRect(target.surface, &target.clip);
    if (!FTransparent) {
        SDL_Rect box{target.originX, target.originY, n * Width(), n * Height()};
        SDL_FillRect(target.surface, &box, MapColor(target.surface->format, FColor));
    }
    if (FCaption.empty())
        return;
    // Composed drops the drawing, so finding none here is normal. Height is not compared, as it
    // affects just the offset below.
    if (!FRendered || FRenderedWidth != Width() || FRenderedScale != n)
        Render(n);
    int y = target.originY;
    // Halved before scaling, so the text keeps its place at each scale: height 40 and block 13
    // give 13, which is 26 pixels at scale 2.
    if (FLayout == tlCenter)
        y += n * ((Height() - FRenderedBlock) / 2);
    else if (FLayout == tlBottom)
        y += n * (Height() - FRenderedBlock);
    SDL_Rect part = FRenderedPart;
    SDL_Rect at{target.originX + FRenderedAt.x, y + FRenderedAt.y, part.w, part.h};
    SDL_BlitSurface(FRendered.get(), &part, target.surface, &at);
}

bool TLabel::SetProperty(std::string_view name, const TValue& value, TLayoutContext&)
{
    // The properties shared by controls are tried first. A false result tells the loader that the
    // name is unknown.
    if (SetControlProperty(name, value))
        return true;
    if (name == "Caption")
        SetCaption(value.AsString());
    else if (name == "Alignment")
        SetAlignment(IdentValue<TAlignment>(value, {{"taLeftJustify", taLeftJustify},
                                                    {"taRightJustify", taRightJustify},
                                                    {"taCenter", taCenter}}));
    else if (name == "Layout")
        SetLayout(IdentValue<TTextLayout>(value, {{"tlTop", tlTop}, {"tlCenter", tlCenter}, {"tlBottom", tlBottom}}));
    else if (name == "AutoSize")
        SetAutoSize(value.AsBool());
    else if (name == "WordWrap")
        SetWordWrap(value.AsBool());
    else if (name == "Transparent")
        SetTransparent(value.AsBool());
    else if (name == "ParentFont")
        SetParentFont(value.AsBool());
    else if (name == "Color")
        SetColor(ColorValue(value));
    else if (name.starts_with("Font."))
        return SetFontProperty(FFont, name.substr(5), value);
    else
        return false;
    return true;
}

} // namespace vcl
