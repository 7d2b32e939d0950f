// Reading the pictures of a Windows icon file image.
#pragma once

#include "Surface.h"

#include <cstddef>
#include <vector>

namespace vcl {

// Every plain 32-bit DIB picture of an icon image, as ARGB8888 surfaces, smallest first. Entries of
// other kinds (palettes, PNG) are skipped; an image that is not an icon gives none.
std::vector<SurfacePtr> ReadIconPictures(const void* ico, std::size_t size);

} // namespace vcl
