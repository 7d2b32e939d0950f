// Colours, fonts, bitmaps and pictures.
#pragma once

#include "Resources.h"
#include "Surface.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vcl {

// 0x00BBGGRR, or a system colour with the top bit set.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000, clGreen = 0x008000, clOlive = 0x008080, clRed = 0x0000FF,
                        clYellow = 0x00FFFF, clWhite = 0xFFFFFF, clGray = 0x808080,
                        clSilver = 0xC0C0C0, clNavy = 0x800000;
inline constexpr TColor clWindowText = 0x80000008, clBtnFace = 0x8000000F, clBtnShadow = 0x80000010,
                        clBtnText = 0x80000012, clBtnHighlight = 0x80000014, cl3DDkShadow = 0x80000015,
                        clWindow = 0x80000005;

// Resolves a system colour to its RGB value; plain colours pass through.
TColor ColorToRGB(TColor color);
// The colour as an SDL_Color (opaque).
SDL_Color ToSdlColor(TColor color);
// The colour as a pixel value of the given format.
std::uint32_t MapColor(const SDL_PixelFormat* format, TColor color);

using TFontStyles = unsigned;
inline constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;
inline constexpr std::uint8_t DEFAULT_CHARSET = 1, RUSSIAN_CHARSET = 204;

// A font request: family, height in pixels (negative: character height), colour and style.
class TFont {
public:
    const std::string& Name() const { return FName; }
    void SetName(std::string name);
    int Height() const { return FHeight; }
    void SetHeight(int height);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles style);
    std::uint8_t Charset() const { return FCharset; }
    void SetCharset(std::uint8_t charset);
    // Copies every attribute and reports one change.
    void Assign(const TFont& other);
    // Called after every change; a label uses it to redraw.
    std::function<void()> OnChange;

private:
    void Changed();
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontStyles FStyle = 0;
    std::uint8_t FCharset = DEFAULT_CHARSET;
};

// Creates a surface of the bitmap format; throws EOutOfResources when it cannot.
SurfacePtr CreateSurface(int width, int height);

struct TBitmapImage;

// A true-colour picture. Bitmaps assigned from one another share their pixels until one of them
// changes; a picture read from the module's resources is read where it lies, and its pixels are
// made only when something asks for them.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(TBitmap&&) noexcept;
    TBitmap& operator=(TBitmap&&) noexcept;

    int Width() const;
    int Height() const;
    bool Empty() const { return !FImage; }
    // Gives the bitmap a new size, black throughout; throws EOutOfResources when memory fails.
    void SetSize(int width, int height);
    // Shows what `source` shows (pixels and size), sharing its pixels until either changes.
    void Assign(const TBitmap* source);
    // Becomes the rectangle `part` of `source` (clipped to it), sharing what can be shared.
    void AssignPart(const TBitmap& source, const SDL_Rect& part);
    // Reads a BMP file image; throws Exception naming `what` when it is not a readable bitmap.
    void LoadFromMemory(const void* data, std::size_t size, const std::string& what);
    // Takes the BITMAP resource of that name, checked now and read where it lies; throws Exception
    // when it is missing or unreadable.
    void LoadFromResourceName(HMODULE module, const std::string& name);
    // Copies the rectangle `from` of `source` to (x, y), pixels unchanged.
    void CopyRect(int x, int y, const TBitmap& source, const SDL_Rect& from);
    // The colour of one pixel, as TColor.
    TColor Pixel(int x, int y) const;
    // Draws with the bottom-left pixel's colour as key (true) or opaque (false).
    void SetTransparent(bool transparent);
    bool Transparent() const { return FTransparent; }
    // The pixels, to be written: this bitmap's own from now on, and whatever was made of them for
    // drawing is made again. Null while empty.
    SDL_Surface* Surface();
    // Draws the picture (or its rectangle `part`) with its top-left corner at (x, y) of `target`,
    // each pixel as a square `scale` pixels wide, within the target's clip rectangle; keyed when
    // Transparent. The enlarged and the keyed forms it makes are kept until Dormant.
    void Draw(SDL_Surface* target, int x, int y, int scale = 1, const SDL_Rect* part = nullptr) const;
    // Draws the picture stretched over `to` of `target`, keyed when Transparent.
    void StretchDraw(SDL_Surface* target, const SDL_Rect& to) const;
    // Lets go of every copy of the pixels that can be made again: a picture read from the resources
    // then costs nothing until it is drawn or read again. What it shows does not change.
    void Dormant();
    // Called after the pixels or the size changed.
    std::function<void()> OnChange;

private:
    void Replace(std::shared_ptr<TBitmapImage> image);
    TBitmapImage& Own();
    std::shared_ptr<TBitmapImage> FImage;
    bool FTransparent = false;
};

// The picture of an image control: one bitmap, whose changes it passes on.
class TPicture {
public:
    TPicture();
    TBitmap* Bitmap() { return &FBitmap; }
    const TBitmap* Bitmap() const { return &FBitmap; }
    int Width() const { return FBitmap.Width(); }
    int Height() const { return FBitmap.Height(); }
    std::function<void()> OnChange;

private:
    TBitmap FBitmap;
};

} // namespace vcl
