// TBitmap: pixels shared until changed, pictures read where they lie in the module's resources, and
// the enlarged and keyed forms made of them for drawing.
#include "BmpView.h"
#include "Exception.h"
#include "Graphics.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace vcl {

// What one or more bitmaps show.
struct TBitmapImage {
    int width = 0;
    int height = 0;
    // A picture of the module's resources that the pixels are read from, this image being its
    // rectangle at (storedLeft, storedTop); no resource once the pixels are the only copy.
    HGLOBAL resource = nullptr;
    TBmpView stored;
    int storedLeft = 0;
    int storedTop = 0;
    // The pixels in the bitmap format; null while they are read from the resource. An image that
    // one transparent bitmap alone shows is keyed in place (`key`): SDL keeps a keyed surface
    // run-length encoded and frees its pixels, so that a sprite costs its visible pixels only.
    SurfacePtr pixels;
    bool pixelsKeyed = false;
    Uint32 key = 0;
    // Made for drawing, kept until Dormant: the picture enlarged, and keyed.
    SurfacePtr enlarged;
    int enlargedBy = 0;
    SurfacePtr keyed;
    int keyedBy = 0;

    // The pixels as they are, unkeyed; null while they are read from the resource.
    SDL_Surface* Plain()
    {
        if (pixels && pixelsKeyed) {
            // Drawn onto the key colour, the keyed surface gives back every pixel.
            SurfacePtr plain = CreateSurface(width, height);
            SDL_FillRect(plain.get(), nullptr, key);
            SDL_BlitSurface(pixels.get(), nullptr, plain.get(), nullptr);
            pixels = std::move(plain);
            pixelsKeyed = false;
        }
        return pixels.get();
    }

    void ReadRow(int x, int y, int count, Uint32* out)
    {
        if (SDL_Surface* s = Plain()) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                              static_cast<std::size_t>(y) * s->pitch);
            std::copy_n(row + x, count, out);
        } else {
            stored.ReadRow(storedLeft + x, storedTop + y, count, out);
        }
    }

    Uint32 At(int x, int y)
    {
        Uint32 v = 0;
        ReadRow(x, y, 1, &v);
        return v;
    }

    // After pixels have been read where they lie: those pages leave memory at once, until read again
    // (a picture is the largest read there is).
    void DoneReading() const
    {
        if (!pixels && resource != nullptr) {
            FreeResource(resource);
            ReleaseFreedResources();
        }
    }

    void DropForms()
    {
        enlarged.reset();
        enlargedBy = 0;
        keyed.reset();
        keyedBy = 0;
    }
};

namespace {

// Surfaces the pixels can be written into directly: the bitmap format, and ARGB8888 (opaque).
bool Direct(const SDL_Surface* target)
{
    const Uint32 f = target->format->format;
    return f == kPixelFormat || f == SDL_PIXELFORMAT_ARGB8888;
}

// Writes the rectangle `part` of the image with its corner at (x, y) of `target`, each pixel as a
// square `scale` pixels wide, within the target's clip rectangle. With a key, the pixels of that
// colour leave the target as it is. The target is one that Direct accepts.
void Put(TBitmapImage& image, const SDL_Rect& part, SDL_Surface* target, int x, int y, int scale,
         std::optional<Uint32> key)
{
    const SDL_Rect box{x, y, part.w * scale, part.h * scale};
    SDL_Rect clip;
    if (!SDL_IntersectRect(&box, &target->clip_rect, &clip))
        return;
    const Uint32 alpha = target->format->format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0;
    const int firstColumn = (clip.x - x) / scale, lastColumn = (clip.x + clip.w - 1 - x) / scale;
    const int firstRow = (clip.y - y) / scale, lastRow = (clip.y + clip.h - 1 - y) / scale;
    // An opaque picture at its own size is read straight into the target's rows.
    const bool straight = !key && scale == 1 && alpha == 0;
    std::vector<Uint32> row(straight ? 0 : static_cast<std::size_t>(lastColumn - firstColumn + 1));
    const bool locked = SDL_MUSTLOCK(target) && SDL_LockSurface(target) == 0;
    auto* base = static_cast<Uint8*>(target->pixels);
    const auto rowBytes = static_cast<std::size_t>(clip.w) * 4;
    for (int r = firstRow; r <= lastRow; ++r) {
        if (straight) {
            auto* out = reinterpret_cast<Uint32*>(base + static_cast<std::size_t>(y + r) * target->pitch);
            image.ReadRow(part.x + firstColumn, part.y + r, clip.w, out + clip.x);
            continue;
        }
        image.ReadRow(part.x + firstColumn, part.y + r, static_cast<int>(row.size()), row.data());
        const int top = std::max(y + r * scale, clip.y), bottom = std::min(y + (r + 1) * scale, clip.y + clip.h);
        for (int ty = top; ty < bottom; ++ty) {
            auto* out = reinterpret_cast<Uint32*>(base + static_cast<std::size_t>(ty) * target->pitch);
            if (!key && ty > top) { // an opaque row repeats the one above it
                std::memcpy(out + clip.x, base + static_cast<std::size_t>(top) * target->pitch + clip.x * 4, rowBytes);
                continue;
            }
            const int end = clip.x + clip.w;
            int tx = clip.x;
            for (std::size_t i = 0; tx < end; ++i) {
                const int stop = std::min(x + (firstColumn + static_cast<int>(i) + 1) * scale, end);
                if (key && row[i] == *key) {
                    tx = stop;
                    continue;
                }
                for (const Uint32 v = row[i] | alpha; tx < stop; ++tx)
                    out[tx] = v;
            }
        }
    }
    if (locked)
        SDL_UnlockSurface(target);
}

// The image's pixels in a surface of their own, each pixel `scale` times as large.
SurfacePtr Decode(TBitmapImage& image, int scale = 1)
{
    SurfacePtr s = CreateSurface(image.width * scale, image.height * scale);
    Put(image, SDL_Rect{0, 0, image.width, image.height}, s.get(), 0, 0, scale, std::nullopt);
    image.DoneReading();
    return s;
}

SDL_Surface* Pixels(TBitmapImage& image)
{
    if (!image.pixels)
        image.pixels = Decode(image);
    return image.Plain();
}

SDL_Surface* Enlarged(TBitmapImage& image, int scale)
{
    if (scale <= 1)
        return Pixels(image);
    if (!image.enlarged || image.enlargedBy != scale) {
        image.enlarged = Decode(image, scale);
        image.enlargedBy = scale;
    }
    return image.enlarged.get();
}

// The image keyed by the colour of its bottom-left pixel, exactly: only pixels of that very colour
// are skipped. `alone`: one bitmap shows the image, which may then be keyed in place.
SDL_Surface* Keyed(TBitmapImage& image, int scale, bool alone)
{
    if (scale == 1 && alone && image.pixels) {
        if (!image.pixelsKeyed) {
            image.key = image.At(0, image.height - 1);
            SDL_SetColorKey(image.pixels.get(), SDL_TRUE, image.key);
            SDL_SetSurfaceRLE(image.pixels.get(), 1);
            image.pixelsKeyed = true;
        }
        return image.pixels.get();
    }
    if (!image.keyed || image.keyedBy != scale) {
        const Uint32 key = image.At(0, image.height - 1);
        SurfacePtr s = Decode(image, scale);
        SDL_SetColorKey(s.get(), SDL_TRUE, key);
        SDL_SetSurfaceRLE(s.get(), 1);
        image.keyed = std::move(s);
        image.keyedBy = scale;
    }
    return image.keyed.get();
}

} // namespace

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;
TBitmap::TBitmap(TBitmap&&) noexcept = default;
TBitmap& TBitmap::operator=(TBitmap&&) noexcept = default;

int TBitmap::Width() const
{
    return FImage ? FImage->width : 0;
}

int TBitmap::Height() const
{
    return FImage ? FImage->height : 0;
}

void TBitmap::Replace(std::shared_ptr<TBitmapImage> image)
{
    FImage = std::move(image);
    if (OnChange)
        OnChange();
}

TBitmapImage& TBitmap::Own()
{
    if (FImage.use_count() > 1) {
        auto copy = std::make_shared<TBitmapImage>();
        copy->width = FImage->width;
        copy->height = FImage->height;
        copy->pixels = Decode(*FImage);
        FImage = std::move(copy);
    }
    Pixels(*FImage);
    FImage->resource = nullptr;
    FImage->DropForms();
    return *FImage;
}

void TBitmap::SetSize(int width, int height)
{
    auto image = std::make_shared<TBitmapImage>();
    image->width = width;
    image->height = height;
    image->pixels = CreateSurface(width, height);
    Replace(std::move(image));
}

void TBitmap::Assign(const TBitmap* source)
{
    if (source != this)
        Replace(source != nullptr ? source->FImage : nullptr);
}

void TBitmap::AssignPart(const TBitmap& source, const SDL_Rect& part)
{
    const SDL_Rect whole{0, 0, source.Width(), source.Height()};
    SDL_Rect cut;
    if (source.Empty() || !SDL_IntersectRect(&part, &whole, &cut)) {
        Replace(nullptr);
        return;
    }
    TBitmapImage& from = *source.FImage;
    auto image = std::make_shared<TBitmapImage>();
    image->width = cut.w;
    image->height = cut.h;
    if (from.resource != nullptr) {
        image->resource = from.resource;
        image->stored = from.stored;
        image->storedLeft = from.storedLeft + cut.x;
        image->storedTop = from.storedTop + cut.y;
    } else {
        image->pixels = CreateSurface(cut.w, cut.h);
        CheckSdl(SDL_BlitSurface(from.Plain(), &cut, image->pixels.get(), nullptr) == 0, "couldn't copy a bitmap");
    }
    Replace(std::move(image));
}

void TBitmap::LoadFromMemory(const void* data, std::size_t size, const std::string& what)
{
    std::string why;
    const std::optional<TBmpView> view = ViewBmp(static_cast<const unsigned char*>(data), size, why);
    if (!view)
        throw Exception("couldn't read the bitmap " + what + ": " + why);
    // The bytes are the caller's: read now.
    TBitmapImage read;
    read.width = view->width;
    read.height = view->height;
    read.stored = *view;
    auto image = std::make_shared<TBitmapImage>();
    image->width = view->width;
    image->height = view->height;
    image->pixels = Decode(read);
    Replace(std::move(image));
}

void TBitmap::LoadFromResourceName(HMODULE module, const std::string& name)
{
    HRSRC res = FindResourceA(module, name.c_str(), "BITMAP");
    HGLOBAL loaded = LoadResource(module, res);
    const void* data = LockResource(loaded);
    if (data == nullptr)
        throw Exception("bitmap resource " + name + " not found");
    std::string why;
    const std::optional<TBmpView> view =
        ViewBmp(static_cast<const unsigned char*>(data), SizeofResource(module, res), why);
    if (!view)
        throw Exception("couldn't read the bitmap " + name + ": " + why);
    FreeResource(loaded); // only the headers were read
    ReleaseFreedResources();
    auto image = std::make_shared<TBitmapImage>();
    image->width = view->width;
    image->height = view->height;
    image->resource = loaded;
    image->stored = *view;
    Replace(std::move(image));
}

void TBitmap::CopyRect(int x, int y, const TBitmap& source, const SDL_Rect& from)
{
    if (Empty() || source.Empty())
        return;
    TBitmapImage& to = Own();
    TBitmapImage& image = *source.FImage;
    const SDL_Rect whole{0, 0, image.width, image.height};
    SDL_Rect part;
    if (SDL_IntersectRect(&from, &whole, &part)) {
        // A rectangle reaching outside the source lands where its inside part would.
        Put(image, part, to.pixels.get(), x + part.x - from.x, y + part.y - from.y, 1, std::nullopt);
        image.DoneReading();
    }
    if (OnChange)
        OnChange();
}

TColor TBitmap::Pixel(int x, int y) const
{
    if (Empty() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return clBlack;
    const Uint32 rgb = FImage->At(x, y);
    return static_cast<TColor>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

void TBitmap::SetTransparent(bool transparent)
{
    FTransparent = transparent;
}

SDL_Surface* TBitmap::Surface()
{
    return FImage ? Own().pixels.get() : nullptr;
}

void TBitmap::Draw(SDL_Surface* target, int x, int y, int scale, const SDL_Rect* part) const
{
    if (!FImage || target == nullptr)
        return;
    TBitmapImage& image = *FImage;
    SDL_Rect from{0, 0, image.width, image.height};
    if (part != nullptr && !SDL_IntersectRect(part, &from, &from))
        return;
    SDL_Surface* source = nullptr;
    if (FTransparent) {
        source = Keyed(image, scale, FImage.use_count() == 1);
    } else if (!image.pixels && Direct(target)) {
        // Read where it lies, straight onto the target: no copy of the picture is made or kept.
        Put(image, from, target, x + (from.x - (part != nullptr ? part->x : 0)) * scale,
            y + (from.y - (part != nullptr ? part->y : 0)) * scale, scale, std::nullopt);
        image.DoneReading();
        return;
    } else {
        source = Enlarged(image, scale);
    }
    SDL_Rect src{from.x * scale, from.y * scale, from.w * scale, from.h * scale};
    SDL_Rect dst{x + (from.x - (part != nullptr ? part->x : 0)) * scale,
                 y + (from.y - (part != nullptr ? part->y : 0)) * scale, src.w, src.h};
    SDL_BlitSurface(source, &src, target, &dst);
}

void TBitmap::StretchDraw(SDL_Surface* target, const SDL_Rect& to) const
{
    if (!FImage || target == nullptr)
        return;
    SDL_Surface* source = FTransparent ? Keyed(*FImage, 1, FImage.use_count() == 1) : Pixels(*FImage);
    SDL_Rect dst = to;
    SDL_BlitScaled(source, nullptr, target, &dst);
}

void TBitmap::Dormant()
{
    if (!FImage)
        return;
    if (FImage->resource != nullptr) {
        FImage->pixels.reset();
        FImage->pixelsKeyed = false;
    }
    FImage->DropForms();
}

} // namespace vcl
