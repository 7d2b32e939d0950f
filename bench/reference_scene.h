// The direct-SDL reference scene: the main window composed straight on SDL surfaces, as the floor.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

namespace refscene {

inline constexpr int kClientWidthPx = 940;
inline constexpr int kNarrowClientWidthPx = 764;
inline constexpr int kClientHeightPx = 465;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The same pictures as the game (from the module's resource table), converted once to the window's
// format, keyed sprites RLE-encoded, every text and both buttons drawn once; a compose is then only
// blits. Everything is visible, the victory texts and the shepherd included.
class Scene {
public:
    // Throws std::runtime_error naming what could not be loaded.
    explicit Scene(const SDL_PixelFormat* format);
    // Fills the whole client area of `target`: 940 x 465, or 764 x 465 once the panel is cut off.
    void Compose(SDL_Surface* target) const;
    // The same picture another way: the layers below the sheep are composed once into an opaque
    // back surface (until one of them changes); a compose copies it and draws sheep and buttons.
    void ComposeOverBackground(SDL_Surface* target);
    // Puts the six moving sheep where the scatter animation has them after `tick` ticks.
    void Scatter(int tick);

private:
    struct Item {
        SDL_Surface* surface;
        SDL_Rect at;
    };
    std::vector<Surface> FOwned;
    std::vector<Item> FBelow;    // pictures and texts, bottom first
    std::vector<Item> FSprites;  // cells 0..6
    std::vector<Item> FButtons;
    void DrawBelow(SDL_Surface* target) const;
    void DrawAbove(SDL_Surface* target) const;
    Uint32 FBackground = 0;
    Surface FBack;
};

} // namespace refscene
