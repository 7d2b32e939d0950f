// A 24-bit BMP read where it lies: its headers checked once, its rows converted when they are drawn.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <optional>
#include <string>

namespace vcl {

// An uncompressed 24-bit BMP stored bottom row first, the one kind every picture of ours is. SDL's
// general reader takes several times as long for the landscape and allocates what a header claims
// before it looks at the bytes; every other kind is refused instead.
struct TBmpView {
    const unsigned char* bottom = nullptr; // the first pixel byte: the picture's bottom row
    std::size_t rowBytes = 0;
    int width = 0;
    int height = 0;

    // The pixel at (x, y), counted from the top, as 0x00RRGGBB (the bitmap format).
    Uint32 At(int x, int y) const;
    // Converts `count` pixels of row y (from the top), starting at column x, into `out`.
    void ReadRow(int x, int y, int count, Uint32* out) const;
};

// The picture in `bytes`, its sizes and offsets checked in 64 bits against the bytes there are; nullopt,
// with the reason in `why`, when it is not one that can be read.
std::optional<TBmpView> ViewBmp(const unsigned char* bytes, std::size_t size, std::string& why);

} // namespace vcl
