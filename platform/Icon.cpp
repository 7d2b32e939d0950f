// Reading the pictures of a Windows icon file image.
#include "Icon.h"
#include "Bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vcl {

// Turns an icon image into square ARGB surfaces, one for each uncompressed 32-bit picture, sorted
// narrowest first. Entries it can't use are skipped, so the result may be empty.
std::vector<SurfacePtr> ReadIconPictures(const void* ico, std::size_t size)
{
    std::vector<SurfacePtr> pictures;
    const auto* bytes = static_cast<const unsigned char*>(ico);
    if (bytes == nullptr || size < 6 || ReadLe16(bytes + 2) != 1)
        return pictures;
    const int count = ReadLe16(bytes + 4);
    for (int i = 0; i < count && 6u + 16u * (i + 1) <= size; ++i) {
        const unsigned char* entry = bytes + 6 + 16 * i;
        // The width byte can't hold 256, so 0 stands for it; the height byte is not read.
        const int side = entry[0] == 0 ? 256 : entry[0];
        const std::uint32_t length = ReadLe32(entry + 8), offset = ReadLe32(entry + 12);
        if (offset + 40 > size || length > size - offset || ReadLe32(bytes + offset) != 40)
            continue; // not a plain DIB entry
        const unsigned char* dib = bytes + offset;
        const bool trueColour = ReadLe16(dib + 14) == 32 && ReadLe32(dib + 16) == 0;
        // A side of 32 needs 40 + 4 * 32 * 32 = 4136 bytes.
        if (!trueColour || 40u + 4u * side * side > length)
            continue;
        SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!picture)
            continue;
        for (int y = 0; y < side; ++y) {
            const unsigned char* row = dib + 40 + 4 * side * (side - 1 - y); // rows bottom first
            // Copied row by row because the surface's pitch may exceed 4 * side.
            std::memcpy(static_cast<unsigned char*>(picture->pixels) + y * picture->pitch, row, 4u * side);
        }
        pictures.push_back(std::move(picture));
    }
    // Callers may take back() as the widest picture.
    std::stable_sort(pictures.begin(), pictures.end(), [](const SurfacePtr& a, const SurfacePtr& b) { return a->w < b->w; });
    return pictures;
}

} // namespace vcl
