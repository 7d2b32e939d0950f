// Colours, fonts and bitmaps over SDL surfaces.
#include "Graphics.h"
#include "Bytes.h"
#include "Exception.h"

#include <cstring>

namespace vcl {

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
        return color & 0x00FFFFFF;
    }
}

SDL_Color ToSdlColor(TColor color)
{
    const TColor c = ColorToRGB(color);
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
    Changed();
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

SurfacePtr CreateSurface(int width, int height)
{
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kPixelFormat));
    CheckSdl(s != nullptr, "couldn't create a " + std::to_string(width) + " x " +
                               std::to_string(height) + " bitmap");
    return s;
}

void TBitmap::Replace(SurfacePtr surface)
{
    FSurface = std::move(surface);
    FScaled.reset();
    SetTransparent(FTransparent);
    if (OnChange)
        OnChange();
}

void TBitmap::SetSize(int width, int height)
{
    Replace(CreateSurface(width, height));
}

void TBitmap::Assign(const TBitmap* source)
{
    if (source == nullptr || source->Empty()) {
        Replace(nullptr);
        return;
    }
    SurfacePtr copy = CreateSurface(source->Width(), source->Height());
    SDL_Surface* from = source->Surface();
    const SDL_bool keyed = SDL_HasColorKey(from);
    Uint32 key = 0;
    SDL_GetColorKey(from, &key);
    SDL_SetColorKey(from, SDL_FALSE, 0); // copy the key pixels too
    const int rc = SDL_BlitSurface(from, nullptr, copy.get(), nullptr);
    if (keyed)
        SDL_SetColorKey(from, SDL_TRUE, key);
    CheckSdl(rc == 0, "couldn't copy a bitmap");
    Replace(std::move(copy));
}

namespace {

constexpr std::size_t kBmpHeadersBytes = 54; // file header 14, information header at least 40
constexpr std::int32_t kMaxBmpSidePx = 1 << 15;

// An uncompressed 24-bit BMP stored bottom row first, the one kind every picture of ours is, read
// straight into the bitmap format. SDL's general reader takes several times as long for the
// landscape and allocates what a header claims before it looks at the bytes; every other kind is
// refused here instead. Sizes and offsets are checked in 64 bits against the bytes there are.
// Null, with the reason in `why`, when the picture cannot be read.
SurfacePtr ReadPlainBmp(const unsigned char* bytes, std::size_t size, std::string& why)
{
    if (size < kBmpHeadersBytes || bytes[0] != 'B' || bytes[1] != 'M' || ReadLe32(bytes + 14) < 40) {
        why = "not a BMP file";
        return nullptr;
    }
    const auto width = static_cast<std::int32_t>(ReadLe32(bytes + 18));
    const auto height = static_cast<std::int32_t>(ReadLe32(bytes + 22));
    const std::uint64_t offset = ReadLe32(bytes + 10);
    if (ReadLe16(bytes + 28) != 24 || ReadLe32(bytes + 30) != 0) {
        why = "not an uncompressed 24-bit BMP";
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > kMaxBmpSidePx || height > kMaxBmpSidePx) {
        why = "its size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is out of range";
        return nullptr;
    }
    const std::uint64_t row = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    if (offset > size || row * static_cast<std::uint64_t>(height) > size - offset) {
        why = "its pixels lie beyond its " + std::to_string(size) + " bytes";
        return nullptr;
    }
    SurfacePtr surface = CreateSurface(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        const unsigned char* from = bytes + offset + row * static_cast<std::uint64_t>(height - 1 - y);
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                             static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch));
        for (std::int32_t x = 0; x < width; ++x, from += 3)
            to[x] = static_cast<Uint32>(from[2]) << 16 | static_cast<Uint32>(from[1]) << 8 | from[0];
    }
    return surface;
}

} // namespace

void TBitmap::LoadFromMemory(const void* data, std::size_t size, const std::string& what)
{
    std::string why;
    SurfacePtr plain = data != nullptr ? ReadPlainBmp(static_cast<const unsigned char*>(data), size, why) : nullptr;
    if (!plain)
        throw Exception("couldn't read the bitmap " + what + ": " + (why.empty() ? "no data" : why));
    Replace(std::move(plain));
}

void TBitmap::LoadFromResourceName(HMODULE module, const std::string& name)
{
    HRSRC res = FindResourceA(module, name.c_str(), "BITMAP");
    const void* data = LockResource(LoadResource(module, res));
    if (data == nullptr)
        throw Exception("bitmap resource " + name + " not found");
    LoadFromMemory(data, SizeofResource(module, res), name);
}

void TBitmap::CopyRect(int x, int y, const TBitmap& source, const SDL_Rect& from)
{
    if (Empty() || source.Empty())
        return;
    SDL_Rect src = from;
    SDL_Rect dst{x, y, from.w, from.h};
    SDL_Surface* s = source.Surface();
    const SDL_bool keyed = SDL_HasColorKey(s);
    Uint32 key = 0;
    SDL_GetColorKey(s, &key);
    SDL_SetColorKey(s, SDL_FALSE, 0);
    const int rc = SDL_BlitSurface(s, &src, FSurface.get(), &dst);
    if (keyed)
        SDL_SetColorKey(s, SDL_TRUE, key);
    CheckSdl(rc == 0, "couldn't draw onto a bitmap");
    FScaled.reset();
    SetTransparent(FTransparent);
    if (OnChange)
        OnChange();
}

TColor TBitmap::Pixel(int x, int y) const
{
    if (Empty() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return clBlack;
    SDL_Surface* s = FSurface.get();
    SDL_LockSurface(s);
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    const Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

void TBitmap::SetTransparent(bool transparent)
{
    FTransparent = transparent;
    if (Empty())
        return;
    SDL_Surface* s = FSurface.get();
    if (!transparent) {
        SDL_SetColorKey(s, SDL_FALSE, 0);
        SDL_SetSurfaceRLE(s, 0);
        KeyScaled();
        return;
    }
    SDL_SetColorKey(s, SDL_FALSE, 0);
    SDL_SetSurfaceRLE(s, 0);
    SDL_LockSurface(s);
    const auto* bottom = static_cast<const Uint8*>(s->pixels) + (s->h - 1) * s->pitch;
    const Uint32 key = reinterpret_cast<const Uint32*>(bottom)[0];
    SDL_UnlockSurface(s);
    // The key is exact: only pixels of the very same colour are skipped.
    SDL_SetColorKey(s, SDL_TRUE, key);
    SDL_SetSurfaceRLE(s, 1);
    KeyScaled();
}

void TBitmap::KeyScaled() const
{
    if (!FScaled)
        return;
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(FSurface.get(), &key) == 0;
    SDL_SetColorKey(FScaled.get(), keyed ? SDL_TRUE : SDL_FALSE, key);
    SDL_SetSurfaceRLE(FScaled.get(), keyed ? 1 : 0);
}

SDL_Surface* TBitmap::Scaled(int scale) const
{
    if (Empty() || scale <= 1)
        return FSurface.get();
    if (FScaled && FScaledBy == scale)
        return FScaled.get();
    SDL_Surface* from = FSurface.get();
    SurfacePtr to = CreateSurface(from->w * scale, from->h * scale);
    SDL_LockSurface(from);
    for (int y = 0; y < from->h; ++y) {
        const auto* source = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from->pixels) + y * from->pitch);
        auto* first = static_cast<Uint8*>(to->pixels) + y * scale * to->pitch;
        auto* row = reinterpret_cast<Uint32*>(first);
        for (int x = 0; x < from->w; ++x)
            for (int i = 0; i < scale; ++i)
                *row++ = source[x];
        for (int i = 1; i < scale; ++i)
            std::memcpy(first + i * to->pitch, first, static_cast<std::size_t>(to->w) * 4);
    }
    SDL_UnlockSurface(from);
    FScaled = std::move(to);
    FScaledBy = scale;
    KeyScaled();
    return FScaled.get();
}

TPicture::TPicture()
{
    FBitmap.OnChange = [this] {
        if (OnChange)
            OnChange();
    };
}

} // namespace vcl
