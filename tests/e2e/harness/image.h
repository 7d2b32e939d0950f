// Image: an RGB picture read back from the X server, with pixel access and a PPM dump for debugging.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct RGB {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const RGB&, const RGB&) = default;
};

// Prints "rgb(255, 0, 0)", so that failed comparisons read well.
std::ostream& operator<<(std::ostream& out, const RGB& colour);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<RGB> pixels;  // Row by row from the top-left, width * height of them.

    // The pixel at (x, y) from the top-left; throws std::out_of_range outside the picture.
    RGB At(int x, int y) const;
    // Writes a binary PPM (P6); `convert shot.ppm shot.png` turns it into a PNG. Throws on failure.
    void SavePpm(const std::string& path) const;
};

}  // namespace e2e
