// The direct-SDL reference scene: loading and preparing once, then composing with plain blits.
#include "reference_scene.h"

#include "Resources.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace refscene {
namespace {

// Prepares each picture, text and button as a surface once in the Scene constructor, so that
// drawing a frame is fills, copies and blits of stored items. FOwned keeps the constructor's
// surfaces alive, while the items in FBelow, FSprites and FButtons hold raw pointers to them, so
// an entry of FOwned must outlive its items. A frame is painted in that order of lists, later
// items covering earlier ones. Scatter changes the sprites' positions and shows its effect at the
// next compose. ComposeOverBackground also keeps the lower layers ready-made in FBack.
constexpr int kBorderPx = 2;
constexpr int kCellWidthPx = 106;
constexpr int kCellHeightPx = 120;
constexpr int kCellRowTopPx = 150;
constexpr int kPanelLeftPx = 765;
constexpr int kPanelWidthPx = 170;
// In surface coordinates, border included: 2 + 765 + 170 = 937. kPanelLeftPx is a layout
// coordinate without the border.
constexpr int kPanelRightPx = kBorderPx + kPanelLeftPx + kPanelWidthPx;

// A linear search by exact name. A missing name throws, so callers can use the returned reference
// without a check; it points into the module's table and copies nothing.
const vcl::TResourceEntry& Resource(const char* name)
{
    for (std::size_t i = 0; i < vcl::ModuleResources.count; ++i)
        if (std::strcmp(vcl::ModuleResources.entries[i].name, name) == 0)
            return vcl::ModuleResources.entries[i];
    throw std::runtime_error(std::string("no resource ") + name);
}

Surface LoadPicture(const char* name, const SDL_PixelFormat* format)
{
    const vcl::TResourceEntry& r = Resource(name);
    // The final 1 makes SDL close the memory stream, even when the read fails. The stream reads
    // the resource in place, and the loaded surface has its own pixels.
    Surface loaded(SDL_LoadBMP_RW(SDL_RWFromConstMem(r.data, static_cast<int>(r.size)), 1));
    if (!loaded)
        throw std::runtime_error(std::string("couldn't read ") + name + ": " + SDL_GetError());
    // Converting here spares each later blit a change of pixel format.
    Surface converted(SDL_ConvertSurface(loaded.get(), format, 0));
    if (!converted)
        throw std::runtime_error(std::string("couldn't convert ") + name + ": " + SDL_GetError());
    return converted;
}

// Copies four bytes, so the surface must have 32-bit pixels and x, y must lie inside it. Rows are
// stepped by pitch because they may be padded beyond w * 4 bytes.
Uint32 PixelOf(SDL_Surface* s, int x, int y)
{
    Uint32 value = 0;
    SDL_LockSurface(s);
    std::memcpy(&value, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
    SDL_UnlockSurface(s);
    return value;
}

// The key is the bottom-left pixel's colour, exact; RLE makes the keyed blit skip whole runs.
void KeyAndEncode(SDL_Surface* s)
{
    SDL_SetColorKey(s, SDL_TRUE, PixelOf(s, 0, s->h - 1));
    SDL_SetSurfaceRLE(s, 1);
}

// Copies a rectangle into a new surface of the same format, placed at its top-left corner. The
// result doesn't depend on the strip, which may be freed afterwards.
Surface Part(SDL_Surface* strip, int x, int y, int w, int h)
{
    Surface part(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, strip->format->format));
    SDL_Rect from{x, y, w, h};
    SDL_BlitSurface(strip, &from, part.get(), nullptr);
    return part;
}

std::string FontFile(const char* family, bool bold)
{
    if (!FcInit())
        throw std::runtime_error("couldn't start fontconfig");
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // Both substitutions must come before FcFontMatch: they add the configured aliases and the
    // defaults that matching relies on. The match is the nearest font, so an absent family usually
    // yields another font's file rather than the exception below.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    std::string path;
    // The string belongs to the match pattern, so it is copied into path before that pattern is
    // destroyed.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match != nullptr)
        FcPatternDestroy(match);
    if (path.empty())
        throw std::runtime_error(std::string("no font for ") + family);
    return path;
}

struct FontClose {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using Font = std::unique_ptr<TTF_Font, FontClose>;

Font OpenFont(const char* family, bool bold, int pixels)
{
    // SDL_ttf takes a point size at 72 DPI, which makes one point one pixel.
    Font font(TTF_OpenFont(FontFile(family, bold).c_str(), pixels));
    if (!font)
        throw std::runtime_error(std::string("couldn't open ") + family + ": " + TTF_GetError());
    return font;
}

// Text as the game caches it: blended on a transparent ground, drawn with per-pixel alpha.
Surface Text(TTF_Font* font, const char* utf8, SDL_Color colour, int wrapWidth = 0)
{
    // A wrapWidth of 0 draws a single line; a positive one breaks lines at that many pixels.
    Surface s(wrapWidth > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, utf8, colour, static_cast<Uint32>(wrapWidth))
                            : TTF_RenderUTF8_Blended(font, utf8, colour));
    if (!s)
        throw std::runtime_error(std::string("couldn't draw text: ") + TTF_GetError());
    SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_BLEND);
    // RLE skips the transparent runs and copies the opaque ones; only the glyphs' edges blend.
    SDL_SetSurfaceRLE(s.get(), 1);
    return s;
}

void Fill(SDL_Surface* s, int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_Rect rect{x, y, w, h};
    SDL_FillRect(s, &rect, SDL_MapRGB(s->format, r, g, b));
}

// A raised button face with its glyph and caption, drawn once.
Surface Button(const SDL_PixelFormat* format, const char* glyph, TTF_Font* font, const char* caption,
               bool focused)
{
    constexpr int w = 75, h = 25;
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format->format));
    Fill(s.get(), 0, 0, w, h, 212, 208, 200);
    // The white edges stop one pixel short, leaving the top-right and bottom-left corners to the
    // dark edges. The grey lines then run one pixel further in.
    Fill(s.get(), 0, 0, w - 1, 1, 255, 255, 255);
    Fill(s.get(), 0, 0, 1, h - 1, 255, 255, 255);
    Fill(s.get(), 0, h - 1, w, 1, 64, 64, 64);
    Fill(s.get(), w - 1, 0, 1, h, 64, 64, 64);
    Fill(s.get(), 1, h - 2, w - 2, 1, 128, 128, 128);
    Fill(s.get(), w - 2, 1, 1, h - 2, 128, 128, 128);
    Surface picture = LoadPicture(glyph, format);
    KeyAndEncode(picture.get());
    // The glyph is taken as the leftmost square of the picture, its side being the picture's
    // height; anything to the right is left out.
    const int side = picture->h;
    Surface text = Text(font, caption, SDL_Color{0, 0, 0, 255});
    // Centres glyph, 4-pixel gap and caption as one group. With a 16-pixel glyph and a 31-pixel
    // caption, left is (75 - 16 - 4 - 31) / 2 = 12 and the caption starts at 32.
    const int left = (w - side - 4 - text->w) / 2;
    SDL_Rect from{0, 0, side, side}, to{left, (h - side) / 2, side, side};
    SDL_BlitSurface(picture.get(), &from, s.get(), &to);
    SDL_Rect at{left + side + 4, (h - text->h) / 2, text->w, text->h};
    SDL_BlitSurface(text.get(), nullptr, s.get(), &at);
    // The focus mark is two dotted rows, y = 4 and y = 20, with a black pixel at each even x from
    // 4 to 70.
    if (focused)
        for (int i = 4; i < w - 4; i += 2) {
            Fill(s.get(), i, 4, 1, 1, 0, 0, 0);
            Fill(s.get(), i, h - 5, 1, 1, 0, 0, 0);
        }
    return s;
}

} // namespace

Scene::Scene(const SDL_PixelFormat* format)
{
    // SDL_ttf counts its initialisations, so a caller that has already started it keeps its single
    // TTF_Quit balanced.
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(std::string("couldn't start SDL_ttf: ") + TTF_GetError());
    FBackground = SDL_MapRGB(format, 0, 128, 0);
    // The returned pointer survives growth of FOwned: reallocation moves the unique_ptrs, not the
    // surfaces they own.
    auto own = [this](Surface s) {
        FOwned.push_back(std::move(s));
        return FOwned.back().get();
    };
    auto place = [](int layoutX, int layoutY) { return SDL_Point{kBorderPx + layoutX, kBorderPx + layoutY}; };
    auto below = [&](SDL_Surface* s, SDL_Point p) { FBelow.push_back(Item{s, SDL_Rect{p.x, p.y, s->w, s->h}}); };

    const Font headline = OpenFont("Liberation Sans", true, 64);
    const Font praise = OpenFont("Liberation Sans", true, 48);
    const Font title = OpenFont("Liberation Sans", true, 16);
    const Font rules = OpenFont("Comfortaa", true, 15);
    const Font credit = OpenFont("Liberation Sans", true, 11);
    const Font caption = OpenFont("Liberation Sans", false, 11);
    const SDL_Color yellow{255, 255, 0, 255}, red{255, 0, 0, 255}, white{255, 255, 255, 255};

    // The order of these calls is the painting order, bottom first.
    below(own(LoadPicture("LANDSCAPE", format)), place(0, 0));
    below(own(Text(headline.get(), "ПОЗДРАВЛЯЕМ  !!!", yellow)), place(72, 0));
    below(own(Text(praise.get(), "ТЫ - НАСТОЯЩИЙ ПАСТУХ !!!", yellow)), place(24, 336));
    SDL_Surface* shepherd = own(LoadPicture("SHEPHERD", format));
    KeyAndEncode(shepherd);
    below(shepherd, place(280, 72));
    below(own(Part(LoadPicture("PANEL", format).get(), 0, 0, kPanelWidthPx, kClientHeightPx)), place(kPanelLeftPx, 0));
    below(own(Text(title.get(), "ПРАВИЛА ИГРЫ", red)), place(770, 32));
    below(own(Text(rules.get(),
                   "Белые овцы ходят только вправо, а чёрные – только влево. Ходить можно на соседнее "
                   "свободное место или прыжком через одну овцу. Цель игры – перевести белых овец "
                   "направо, а чёрных налево. ",
                   white, 146)),
          place(763, 89));
    below(own(Text(credit.get(), "Автор: команда Vusk, Минск, 2026", white, 153)), place(772, 424));

    // Three cell pictures lie side by side, starting at x = 0, 106 and 212. Each is keyed after
    // being cut out, because a keyed strip would leave its key-coloured pixels out of the copy.
    Surface strip = LoadPicture("CELLS", format);
    SDL_Surface* kinds[3];
    for (int k = 0; k < 3; ++k) {
        kinds[k] = own(Part(strip.get(), k * kCellWidthPx, 0, kCellWidthPx, kCellHeightPx));
        KeyAndEncode(kinds[k]);
    }
    for (int i = 0; i < 7; ++i) {
        // Cells 0 to 2 show picture 1, cell 3 picture 2 and cells 4 to 6 picture 0, so seven items
        // share three surfaces. Scatter relies on FSprites being in cell order.
        SDL_Surface* s = kinds[i <= 2 ? 1 : i >= 4 ? 0 : 2];
        const SDL_Point p = place(kCellWidthPx * i, kCellRowTopPx);
        FSprites.push_back(Item{s, SDL_Rect{p.x, p.y, s->w, s->h}});
    }

    SDL_Surface* exitButton = own(Button(format, "BBIGNORE", caption.get(), "< Exit", true));
    SDL_Surface* retryButton = own(Button(format, "BBRETRY", caption.get(), "Retry", false));
    const SDL_Point exitAt = place(184, 408), retryAt = place(528, 408);
    FButtons.push_back(Item{exitButton, SDL_Rect{exitAt.x, exitAt.y, 75, 25}});
    FButtons.push_back(Item{retryButton, SDL_Rect{retryAt.x, retryAt.y, 75, 25}});
}

void Scene::DrawBelow(SDL_Surface* target) const
{
    // The window's colour only where no opaque picture lies: the border and the strip right of the
    // panel. Filling the whole surface first would write every pixel twice.
    const int w = target->w, h = target->h;
    // A 940-pixel target gives min(937, 938) = 937, so three columns are filled on the right; a
    // 764-pixel one gives min(937, 762) = 762, just the border.
    const int right = std::min(kPanelRightPx, w - kBorderPx);
    SDL_SetClipRect(target, nullptr);
    const SDL_Rect uncovered[4] = {{0, 0, w, kBorderPx},
                                   {0, h - kBorderPx, w, kBorderPx},
                                   {0, kBorderPx, kBorderPx, h - 2 * kBorderPx},
                                   {right, kBorderPx, w - right, h - 2 * kBorderPx}};
    SDL_FillRects(target, uncovered, 4, FBackground);
    const SDL_Rect inner{kBorderPx, kBorderPx, w - 2 * kBorderPx, h - 2 * kBorderPx};
    // Keeps the pictures off the border, and cuts off whatever passes the right edge of a narrow
    // target.
    SDL_SetClipRect(target, &inner);
    for (const Item& item : FBelow) {
        // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so it
        // gets a copy and the stored position stays intact.
        SDL_Rect at = item.at;
        SDL_BlitSurface(item.surface, nullptr, target, &at);
    }
    SDL_SetClipRect(target, nullptr);
}

// Paints no ground of its own: the lower layers must already be in the target, or sprites from an
// earlier frame would remain visible.
void Scene::DrawAbove(SDL_Surface* target) const
{
    const SDL_Rect inner{kBorderPx, kBorderPx, target->w - 2 * kBorderPx, target->h - 2 * kBorderPx};
    SDL_SetClipRect(target, &inner);
    for (const std::vector<Item>* layer : {&FSprites, &FButtons})
        for (const Item& item : *layer) {
            SDL_Rect at = item.at;
            SDL_BlitSurface(item.surface, nullptr, target, &at);
        }
    SDL_SetClipRect(target, nullptr);
}

void Scene::Compose(SDL_Surface* target) const
{
    DrawBelow(target);
    DrawAbove(target);
}

void Scene::ComposeOverBackground(SDL_Surface* target)
{
    // Only the size is compared, so targets must keep the pixel format FBack was made with, and
    // code that alters FBelow later must reset FBack.
    if (!FBack || FBack->w != target->w || FBack->h != target->h) {
        FBack.reset(SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, target->format->format));
        if (!FBack)
            throw std::runtime_error(std::string("couldn't make the back surface: ") + SDL_GetError());
        DrawBelow(FBack.get());
    }
    // A plain memcpy: SDL's own aligned copy streams past the cache, and the sheep drawn next
    // would then read the frame back from memory.
    if (target->pitch == FBack->pitch && target->h == FBack->h)
        std::memcpy(target->pixels, FBack->pixels, static_cast<std::size_t>(FBack->pitch) * static_cast<std::size_t>(FBack->h));
    else
        SDL_BlitSurface(FBack.get(), nullptr, target, nullptr);
    DrawAbove(target);
}

void Scene::Scatter(int tick)
{
    // The same lines as the game's scatter, with X counting down from 0 and Y up from 5.
    const int x = -tick, y = 5 + tick;
    // Positions are computed afresh from tick, not accumulated, so ticks may restart or skip. At
    // tick 12, x = -12 and y = 17: cell 0 goes to (3, 145) and cell 1 to (102, 158), before the
    // border is added. Cell 3 stays put. Tick 0 already shifts the others, since y starts at 5.
    const SDL_Point moved[7] = {{-(x / 4), kCellRowTopPx - y / 3}, {kCellWidthPx + x / 3, kCellRowTopPx + y / 2},
                                {2 * kCellWidthPx + x, kCellRowTopPx - y},      {3 * kCellWidthPx, kCellRowTopPx},
                                {4 * kCellWidthPx - x / 4, kCellRowTopPx - y},  {5 * kCellWidthPx - x / 3, kCellRowTopPx + y},
                                {6 * kCellWidthPx + x / 3, kCellRowTopPx - y / 3}};
    for (int i = 0; i < 7; ++i) {
        FSprites[static_cast<std::size_t>(i)].at.x = kBorderPx + moved[i].x;
        FSprites[static_cast<std::size_t>(i)].at.y = kBorderPx + moved[i].y;
    }
}

} // namespace refscene
