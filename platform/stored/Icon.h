// Reading the pictures of a Windows icon file image.
#pragma once

#include "Surface.h"

#include <cstddef>
#include <vector>

namespace vcl {

// A plain 32-bit picture of an icon image, where it lies in the image: `side` rows of `side` pixels,
// bottom row first, each pixel four bytes blue, green, red, alpha (ARGB8888 in a little-endian word).
struct TIconPicture {
    int side;
    const unsigned char* bottomRow;
};

// Every plain 32-bit DIB picture of an icon image, smallest first, read in place. Entries of other
// kinds (palettes, PNG) are skipped; an image that is not an icon gives none.
std::vector<TIconPicture> IconPictures(const void* ico, std::size_t size);

// The same pictures as ARGB8888 surfaces of their own, smallest first.
std::vector<SurfacePtr> ReadIconPictures(const void* ico, std::size_t size);

} // namespace vcl
