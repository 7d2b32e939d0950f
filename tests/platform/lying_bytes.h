// Bytes that lie: a stored file image built in memory, with numbers patched in where a reader
// must not trust them.
#pragma once

#include "case_name.h"

#include <cstdint>
#include <vector>

namespace lying {

using cases::CaseName;

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b.at(at) = static_cast<unsigned char>(v);
    b.at(at + 1) = static_cast<unsigned char>(v >> 8);
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// Puts a 16-bit (`narrow`) or a 32-bit number at `at`.
inline void Patch(Bytes& b, std::size_t at, std::uint32_t v, bool narrow)
{
    if (narrow)
        Put16(b, at, v);
    else
        Put32(b, at, v);
}

} // namespace lying
