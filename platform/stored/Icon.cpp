// Reading the pictures of a Windows icon file image.
#include "Icon.h"
#include "Bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vcl {
namespace {

constexpr std::uint32_t kDibHeaderBytes = 40;

} // namespace

std::vector<TIconPicture> IconPictures(const void* ico, std::size_t size)
{
    std::vector<TIconPicture> pictures;
    const auto* bytes = static_cast<const unsigned char*>(ico);
    if (bytes == nullptr || size < 6 || ReadLe16(bytes + 2) != 1)
        return pictures;
    const std::size_t count = ReadLe16(bytes + 4);
    // Offsets and lengths are 32-bit numbers of the file: checked in 64 bits, so none can wrap.
    for (std::size_t i = 0; i < count && 6 + 16 * (std::uint64_t{i} + 1) <= size; ++i) {
        const unsigned char* entry = bytes + 6 + 16 * i;
        const std::size_t side = entry[0] == 0 ? 256 : entry[0];
        const std::uint64_t length = ReadLe32(entry + 8), offset = ReadLe32(entry + 12);
        if (offset + kDibHeaderBytes > size || length > size - offset || ReadLe32(bytes + offset) != kDibHeaderBytes)
            continue; // not a plain DIB entry
        const unsigned char* dib = bytes + offset;
        const bool trueColour = ReadLe16(dib + 14) == 32 && ReadLe32(dib + 16) == 0;
        if (!trueColour || kDibHeaderBytes + 4 * side * side > length)
            continue;
        pictures.push_back(TIconPicture{static_cast<int>(side), dib + kDibHeaderBytes});
    }
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const TIconPicture& a, const TIconPicture& b) { return a.side < b.side; });
    return pictures;
}

std::vector<SurfacePtr> ReadIconPictures(const void* ico, std::size_t size)
{
    std::vector<SurfacePtr> surfaces;
    for (const TIconPicture& p : IconPictures(ico, size)) {
        SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, p.side, p.side, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!picture)
            continue;
        const auto side = static_cast<std::size_t>(p.side);
        for (std::size_t y = 0; y < side; ++y)
            std::memcpy(static_cast<unsigned char*>(picture->pixels) + y * static_cast<std::size_t>(picture->pitch),
                        p.bottomRow + 4 * side * (side - 1 - y), 4 * side);
        surfaces.push_back(std::move(picture));
    }
    return surfaces;
}

} // namespace vcl
