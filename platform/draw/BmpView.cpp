// Checking a 24-bit BMP's headers and converting its rows.
#include "BmpView.h"
#include "Bytes.h"

#include <cstdint>
#include <cstring>

namespace vcl {
namespace {

constexpr std::size_t kBmpHeadersBytes = 54; // file header 14, information header at least 40
constexpr std::int32_t kMaxBmpSidePx = 1 << 15;

} // namespace

Uint32 TBmpView::At(int x, int y) const
{
    const unsigned char* p = bottom + rowBytes * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    return static_cast<Uint32>(p[2]) << 16 | static_cast<Uint32>(p[1]) << 8 | p[0];
}

void TBmpView::ReadRow(int x, int y, int count, Uint32* out) const
{
    if (count <= 0)
        return;
    const unsigned char* p = bottom + rowBytes * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    // Four bytes at a time, little-endian: blue, green, red and the next pixel's blue, whose byte the
    // mask drops. The last pixel is read alone, so that nothing is read past the row.
    for (int i = 0; i < count - 1; ++i, p += 3) {
        Uint32 v;
        std::memcpy(&v, p, 4);
        out[i] = SDL_SwapLE32(v) & 0x00FFFFFF;
    }
    out[count - 1] = static_cast<Uint32>(p[2]) << 16 | static_cast<Uint32>(p[1]) << 8 | p[0];
}

std::optional<TBmpView> ViewBmp(const unsigned char* bytes, std::size_t size, std::string& why)
{
    if (bytes == nullptr) {
        why = "no data";
        return std::nullopt;
    }
    if (size < kBmpHeadersBytes || bytes[0] != 'B' || bytes[1] != 'M' || ReadLe32(bytes + 14) < 40) {
        why = "not a BMP file";
        return std::nullopt;
    }
    const auto width = static_cast<std::int32_t>(ReadLe32(bytes + 18));
    const auto height = static_cast<std::int32_t>(ReadLe32(bytes + 22));
    const std::uint64_t offset = ReadLe32(bytes + 10);
    if (ReadLe16(bytes + 28) != 24 || ReadLe32(bytes + 30) != 0) {
        why = "not an uncompressed 24-bit BMP";
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > kMaxBmpSidePx || height > kMaxBmpSidePx) {
        why = "its size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is out of range";
        return std::nullopt;
    }
    const std::uint64_t row = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    if (offset > size || row * static_cast<std::uint64_t>(height) > size - offset) {
        why = "its pixels lie beyond its " + std::to_string(size) + " bytes";
        return std::nullopt;
    }
    return TBmpView{bytes + offset, static_cast<std::size_t>(row), width, height};
}

} // namespace vcl
