// TForm's painting: the kept lower layer, composition in painting order, presenting.
#include "Forms.h"
#include "NativeWindow.h"
#include "Text.h"

#include <cstdlib>
#include <cstring>

namespace vcl {
namespace {

constexpr long long kFarPx = 1 << 24;

} // namespace

void TForm::Invalidate()
{
    FDirty = true;
}

void TForm::Repaint()
{
    FDirty = true;
    if (Showing())
        PaintNow();
}

void TForm::PaintNow()
{
    SDL_Surface* surface = FWindow ? FWindow->Surface() : nullptr;
    if (surface == nullptr)
        return;
    ComposeInto(surface);
    FWindow->Present();
    FDirty = false;
    FPictureShown = true;
    // Every text of this paint is drawn and kept by its control: the faces and the font
    // configuration can go until a text is drawn again (after the first frame, once the hidden
    // controls have found theirs).
    if (!Application->AwaitingFirstFrame())
        text::ReleaseFaces();
    ReleaseFreedResources(); // the pictures read where they lie
}

void TForm::ComposeLayer(SDL_Surface* surface, std::size_t from, std::size_t to, bool windowed,
                         const SDL_Rect& area) const
{
    const SDL_Rect inner{FBorderWidth, FBorderWidth, InnerWidth(), InnerHeight()};
    SDL_Rect bound;
    if (!SDL_IntersectRect(&inner, &area, &bound))
        return;
    for (std::size_t i = from; i < to; ++i) {
        TControl* c = FControls[i];
        if (c->IsWindowed() != windowed || !c->Visible())
            continue;
        // A box far outside any window is skipped before its sides are added up in int.
        const long long left = FBorderWidth + static_cast<long long>(c->Left());
        const long long top = FBorderWidth + static_cast<long long>(c->Top());
        if (std::llabs(left) > kFarPx || std::llabs(top) > kFarPx || c->Width() > kFarPx || c->Height() > kFarPx)
            continue;
        const SDL_Rect box{static_cast<int>(left), static_cast<int>(top), c->Width(), c->Height()};
        SDL_Rect clip;
        // Worked out in designed pixels; the surface has FScale device pixels to each.
        const int n = FScale;
        if (SDL_IntersectRect(&box, &bound, &clip))
            c->Paint(TPaintTarget{surface, n * box.x, n * box.y, {n * clip.x, n * clip.y, n * clip.w, n * clip.h}, n});
    }
    SDL_SetClipRect(surface, nullptr);
}

bool TForm::BackFits(const SDL_Surface* surface) const
{
    return FBack && FBack->w == surface->w && FBack->h == surface->h &&
           FBack->format->format == surface->format->format;
}

void TForm::RebuildBack(const SDL_Surface* like)
{
    SDL_Rect area = FBackDirty;
    if (!BackFits(like)) {
        // The old layer goes first: the two together would be the most the window ever held.
        FBack.reset();
        FBack.reset(SDL_CreateRGBSurfaceWithFormat(0, like->w, like->h, like->format->BitsPerPixel,
                                                   like->format->format));
        CheckSdl(FBack != nullptr, "couldn't keep the window's picture");
        FBackStale = true;
    }
    if (FBackStale)
        area = ClientRect();
    ComposeLower(FBack.get(), area);
    FBackStale = false;
    FBackDirty = SDL_Rect{};
    for (std::size_t i = 0; i < FBackCount; ++i)
        if (!FControls[i]->IsWindowed())
            FControls[i]->Composed();
}

void TForm::ComposeLower(SDL_Surface* surface, const SDL_Rect& area) const
{
    // The whole client area fills the whole surface, also a pixel more than the scale divides.
    const SDL_Rect client = ClientRect();
    const int n = FScale;
    const SDL_Rect device{n * area.x, n * area.y, n * area.w, n * area.h};
    const bool whole = SDL_RectEquals(&area, &client);
    SDL_SetClipRect(surface, whole ? nullptr : &device);
    SDL_FillRect(surface, whole ? nullptr : &device, MapColor(surface->format, FColor));
    ComposeLayer(surface, 0, FBackCount, false, area);
}

void TForm::ComposeInto(SDL_Surface* surface)
{
    // Painting order: the window colour, pictures and labels in creation order, the controls
    // added later (the sprites), then the windowed controls above them all. The lower part is kept
    // from the second paint on; the first paint, at start-up, composes straight into the window.
    const SDL_Rect client = ClientRect();
    if (!FBack && !FFirstPaintDone) {
        FFirstPaintDone = true;
        ComposeLower(surface, client);
    } else {
        if (FBackStale || !BackFits(surface) || !SDL_RectEmpty(&FBackDirty))
            RebuildBack(surface);
        SDL_LockSurface(surface);
        const auto rowBytes = static_cast<std::size_t>(surface->w) * surface->format->BytesPerPixel;
        for (int y = 0; y < surface->h; ++y)
            std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch,
                        static_cast<const Uint8*>(FBack->pixels) + y * FBack->pitch, rowBytes);
        SDL_UnlockSurface(surface);
    }
    ComposeLayer(surface, FBackCount, FControls.size(), false, client);
    ComposeLayer(surface, 0, FControls.size(), true, client);
}

} // namespace vcl
