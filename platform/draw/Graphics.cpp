// Colours, fonts, surfaces of the bitmap format and pictures.
#include "Graphics.h"
#include "Exception.h"

namespace vcl {

// Turns colours into channels and then into pixel values, each step resolving system colours
// first, so callers may pass either kind. Font setters report through OnChange only when a value
// differs, and a picture relays its bitmap's changes to its own handler.
TColor ColorToRGB(TColor color)
{
    switch (color) {
    case clWindowText:
    case clBtnText:
        return 0x000000;
    case clWindow:
    case clBtnHighlight:
        return 0xFFFFFF;
    case clBtnFace:
        return 0xC8D0D4; // RGB (212, 208, 200)
    case clBtnShadow:
        return 0x808080;
    case cl3DDkShadow:
        return 0x404040;
    default:
        // A system colour without a case above loses its top byte: 0x80000001 becomes 0x000001,
        // almost black.
        return color & 0x00FFFFFF;
    }
}

SDL_Color ToSdlColor(TColor color)
{
    const TColor c = ColorToRGB(color);
    // Red sits in the lowest byte: clNavy, 0x800000, gives red 0, green 0, blue 128.
    return SDL_Color{static_cast<Uint8>(c & 0xFF), static_cast<Uint8>((c >> 8) & 0xFF),
                     static_cast<Uint8>((c >> 16) & 0xFF), 255};
}

std::uint32_t MapColor(const SDL_PixelFormat* format, TColor color)
{
    const SDL_Color c = ToSdlColor(color);
    return SDL_MapRGB(format, c.r, c.g, c.b);
}

void TFont::SetName(std::string name)
{
    if (name != FName) {
        FName = std::move(name);
        Changed();
    }
}

void TFont::SetHeight(int height)
{
    if (height != FHeight) {
        FHeight = height;
        Changed();
    }
}

void TFont::SetColor(TColor color)
{
    if (color != FColor) {
        FColor = color;
        Changed();
    }
}

void TFont::SetStyle(TFontStyles style)
{
    if (style != FStyle) {
        FStyle = style;
        Changed();
    }
}

void TFont::SetCharset(std::uint8_t charset)
{
    if (charset != FCharset) {
        FCharset = charset;
        Changed();
    }
}

void TFont::Assign(const TFont& other)
{
    FName = other.FName;
    FHeight = other.FHeight;
    FColor = other.FColor;
    FStyle = other.FStyle;
    FCharset = other.FCharset;
    // Reports even when nothing differed, and only once all fields are set, so the handler sees no
    // mixture.
    Changed();
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

SurfacePtr CreateSurface(int width, int height)
{
    // SDL zeroes the new pixels, which gives SetSize its black.
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kPixelFormat));
    CheckSdl(s != nullptr, "couldn't create a " + std::to_string(width) + " x " +
                               std::to_string(height) + " bitmap");
    return s;
}

TPicture::TPicture()
{
    // Captures this picture's address, so the picture must not move; OnChange is looked up at each
    // call and may be set later.
    FBitmap.OnChange = [this] {
        if (OnChange)
            OnChange();
    };
}

} // namespace vcl
