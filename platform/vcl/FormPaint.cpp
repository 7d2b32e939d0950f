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
                         const SDL_Rect& area, bool kept) const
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
        if (!SDL_IntersectRect(&box, &bound, &clip))
            continue;
        c->Paint(TPaintTarget{surface, n * box.x, n * box.y, {n * clip.x, n * clip.y, n * clip.w, n * clip.h}, n});
        // In the kept layer at once: what it drew with goes before the next control draws.
        if (kept)
            c->Composed();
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
    ComposeLower(FBack.get(), area, true);
    FBackStale = false;
    FBackDirty = SDL_Rect{};
    for (std::size_t i = 0; i < FBackCount; ++i)
        if (!FControls[i]->IsWindowed())
            FControls[i]->Composed();
}

SDL_Rect TForm::OpaqueCover(const SDL_Rect& area) const
{
    // The largest one is enough: a picture under the whole board, or none.
    const SDL_Rect inner{FBorderWidth, FBorderWidth, InnerWidth(), InnerHeight()};
    SDL_Rect bound, best{0, 0, 0, 0};
    if (!SDL_IntersectRect(&inner, &area, &bound))
        return best;
    for (std::size_t i = 0; i < FBackCount; ++i) {
        const TControl* c = FControls[i];
        if (c->IsWindowed() || !c->Visible())
            continue;
        const long long left = FBorderWidth + static_cast<long long>(c->Left());
        const long long top = FBorderWidth + static_cast<long long>(c->Top());
        if (std::llabs(left) > kFarPx || std::llabs(top) > kFarPx || c->Width() > kFarPx || c->Height() > kFarPx)
            continue;
        SDL_Rect box = c->OpaqueBox();
        box.x += static_cast<int>(left);
        box.y += static_cast<int>(top);
        SDL_Rect covered;
        if (SDL_IntersectRect(&box, &bound, &covered) &&
            static_cast<long long>(covered.w) * covered.h > static_cast<long long>(best.w) * best.h)
            best = covered;
    }
    return best;
}

void TForm::ComposeLower(SDL_Surface* surface, const SDL_Rect& area, bool kept) const
{
    // The whole client area fills the whole surface, also a pixel more than the scale divides.
    const SDL_Rect client = ClientRect();
    const int n = FScale;
    const SDL_Rect device{n * area.x, n * area.y, n * area.w, n * area.h};
    const bool whole = SDL_RectEquals(&area, &client);
    SDL_SetClipRect(surface, whole ? nullptr : &device);
    // What an opaque picture covers is written once, by the picture: the colour goes around it.
    const SDL_Rect fill = whole ? SDL_Rect{0, 0, surface->w, surface->h} : device;
    const SDL_Rect cover = OpaqueCover(area);
    const SDL_Rect hole{n * cover.x, n * cover.y, n * cover.w, n * cover.h};
    const Uint32 color = MapColor(surface->format, FColor);
    if (SDL_RectEmpty(&hole)) {
        SDL_FillRect(surface, &fill, color);
    } else {
        const int right = hole.x + hole.w, bottom = hole.y + hole.h;
        const SDL_Rect around[4] = {{fill.x, fill.y, fill.w, hole.y - fill.y},
                                    {fill.x, bottom, fill.w, fill.y + fill.h - bottom},
                                    {fill.x, hole.y, hole.x - fill.x, hole.h},
                                    {right, hole.y, fill.x + fill.w - right, hole.h}};
        for (const SDL_Rect& part : around)
            if (!SDL_RectEmpty(&part))
                SDL_FillRect(surface, &part, color);
    }
    ComposeLayer(surface, 0, FBackCount, false, area, kept);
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
