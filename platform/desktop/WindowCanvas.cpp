// A window's picture in device pixels, presented through an SDL renderer and a streaming texture.
#include "WindowCanvas.h"

#include <string>

namespace vcl {

bool TWindowCanvas::MakeRenderer()
{
    // The hint that governs SDL's own texture-backed window surface governs this one too: whoever
    // turns it off wants no renderer behind the window.
    const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    if (hint != nullptr && (!SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_TRUE) ||
                            SDL_strcasecmp(hint, "software") == 0)) {
        SDL_SetError("the %s video driver draws only through a renderer, and SDL_FRAMEBUFFER_ACCELERATION=%s "
                     "forbids one",
                     SDL_GetCurrentVideoDriver(), hint);
        return false;
    }
    FRenderer.reset(SDL_CreateRenderer(FWindow, -1, SDL_RENDERER_ACCELERATED));
    if (!FRenderer) {
        const std::string reason = SDL_GetError();
        SDL_SetError("no renderer for the %s video driver: %s", SDL_GetCurrentVideoDriver(), reason.c_str());
        return false;
    }
    return true;
}

SDL_Surface* TWindowCanvas::Surface()
{
    if (!FRenderer && !MakeRenderer())
        return nullptr;
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(FRenderer.get(), &width, &height) != 0)
        return nullptr;
    if (FPixels && FTexture && FPixels->w == width && FPixels->h == height)
        return FPixels.get();
    FTexture.reset();
    FPixels.reset();
    // The bitmaps' own format, so that composing is plain copying; the renderer takes it as it is.
    FTexture.reset(SDL_CreateTexture(FRenderer.get(), kPixelFormat, SDL_TEXTUREACCESS_STREAMING, width, height));
    if (FTexture)
        FPixels.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(kPixelFormat), kPixelFormat));
    return FTexture ? FPixels.get() : nullptr;
}

void TWindowCanvas::Present()
{
    if (!FTexture || !FPixels)
        return;
    SDL_UpdateTexture(FTexture.get(), nullptr, FPixels->pixels, FPixels->pitch);
    SDL_RenderCopy(FRenderer.get(), FTexture.get(), nullptr, nullptr);
    SDL_RenderPresent(FRenderer.get());
}

} // namespace vcl
