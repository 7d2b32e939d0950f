// What the game must hold whatever it does, figured from the assets it is built from.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct Content {
    std::uint64_t pictureBytes = 0; // every BITMAP resource decoded, four bytes a pixel
    std::uint64_t riverBytes = 0;   // the RIVER wave at the format every sound device is opened in
};

// Reads the resource manifest resources.txt of `assetsDir` and the headers of the files it names;
// throws std::runtime_error when one cannot be read.
Content FigureContent(const std::string& assetsDir);

} // namespace bench
