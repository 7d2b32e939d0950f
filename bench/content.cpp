// The content figure: the decoded pictures and the river at the device's format, from the assets.
#include "content.h"
#include "SoundOutput.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

// Reads the whole file unchanged. An empty file gives an empty vector, which Le then refuses when
// a picture's header is read.
std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number of at most four bytes, from the highest byte down: 10 02 00 00 in
// hex gives 0x210, or 528. Throws rather than read past the end.
std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes)
{
    if (at + static_cast<std::size_t>(bytes) > b.size())
        throw std::runtime_error("a header ends early");
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Width x height x 4: the bitmap format the game decodes every picture into.
std::uint64_t PictureBytes(const std::vector<unsigned char>& bmp)
{
    // Read as signed, because a bitmap stored top row first has a negative height: 100 by -50
    // still makes 20000 bytes.
    const auto width = static_cast<std::int32_t>(Le(bmp, 18, 4));
    const auto height = static_cast<std::int32_t>(Le(bmp, 22, 4));
    return std::uint64_t{4} * static_cast<std::uint64_t>(std::abs(width)) * static_cast<std::uint64_t>(std::abs(height));
}

// The sound's frames at the device's rate, each a frame of the device's format.
std::uint64_t DeviceBytes(const std::vector<unsigned char>& wave)
{
    std::uint32_t rate = 0, blockAlign = 0, dataBytes = 0;
    // The chunks follow the 12-byte RIFF header, each with a 4-byte name and a 4-byte length.
    // Chunks other than these two are stepped over, so their order does not matter.
    for (std::size_t at = 12; at + 8 <= wave.size();) {
        const std::uint32_t length = Le(wave, at + 4, 4);
        if (std::memcmp(&wave[at], "fmt ", 4) == 0) {
            rate = Le(wave, at + 8 + 4, 4);
            blockAlign = Le(wave, at + 8 + 12, 2);
        } else if (std::memcmp(&wave[at], "data", 4) == 0) {
            dataBytes = length;
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    if (rate == 0 || blockAlign == 0)
        throw std::runtime_error("the river has no format");
    const std::uint64_t frames = dataBytes / blockAlign;
    // Multiplied before dividing, in 64 bits, to lose as little as possible to rounding. At twice
    // the file's rate, 1000 frames become 2000.
    return frames * vcl::kOutputRateHz / rate * vcl::kOutputBytesPerFrame;
}

} // namespace

Content FigureContent(const std::string& assetsDir)
{
    Content content;
    std::ifstream manifest(assetsDir + "/resources.txt");
    if (!manifest)
        throw std::runtime_error("cannot read " + assetsDir + "/resources.txt");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, type, path;
        // Skips blank lines, lines with fewer than three fields and comments. The fields end at
        // white space, so a path cannot contain any.
        if (!(fields >> name >> type >> path) || name[0] == '#')
            continue;
        if (type == "BITMAP")
            content.pictureBytes += PictureBytes(ReadFile(assetsDir + "/" + path));
        else if (type == "WAVE" && name == "RIVER")
            content.riverBytes += DeviceBytes(ReadFile(assetsDir + "/" + path));
    }
    return content;
}

} // namespace bench
