// TWindowCanvas: a window's picture in device pixels, shown through a renderer of its own.
#pragma once

#include "Surface.h"

#include <SDL.h>

#include <memory>

namespace vcl {

// For a driver whose own window surface counts in points, not pixels (Wayland, where SDL 2.26
// makes it the window's size in points and lets the renderer stretch it): a surface the size of the
// window in device pixels, copied to the screen pixel for pixel through a streaming texture.
class TWindowCanvas {
public:
    explicit TWindowCanvas(SDL_Window* window) : FWindow(window) {}

    // The surface to compose into, as large as the window is in pixels, made again when that
    // changes; nullptr with SDL's error saying why when there is no renderer or no memory for it.
    SDL_Surface* Surface();
    // Puts what Surface() holds on screen.
    void Present();

private:
    struct RendererDeleter {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    };

    bool MakeRenderer();

    SDL_Window* FWindow;
    std::unique_ptr<SDL_Renderer, RendererDeleter> FRenderer;
    // After the renderer, so that it goes first.
    std::unique_ptr<SDL_Texture, TextureDeleter> FTexture;
    SurfacePtr FPixels;
};

} // namespace vcl
