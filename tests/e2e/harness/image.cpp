// Image: pixel access and the PPM writer.
#include "harness/image.h"

#include <fstream>
#include <stdexcept>

namespace e2e {

// Gives bounds-checked access to an RGB picture stored row by row and writes it out as a binary
// PPM, both relying on pixels holding width * height entries.
std::ostream& operator<<(std::ostream& out, const RGB& colour) {
    return out << "rgb(" << int{colour.r} << ", " << int{colour.g} << ", " << int{colour.b}
               << ")";
}

RGB Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside the " + std::to_string(width) + " x " +
                                std::to_string(height) + " image");
    }
    // In a picture 10 wide, (3, 2) is entry 2 * 10 + 3 = 23.
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

void Image::SavePpm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (const RGB& p : pixels) {
        const char bytes[3] = {static_cast<char>(p.r), static_cast<char>(p.g),
                               static_cast<char>(p.b)};
        out.write(bytes, sizeof bytes);
    }
    // Writes are buffered, so an error may show only at the flush; a file that could not be opened
    // is caught here too.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace e2e
