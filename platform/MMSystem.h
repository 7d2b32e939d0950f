// PlaySoundA: one voice over SDL2_mixer, with the three uses the program makes of it.
#pragma once

#include "Resources.h"

#include <cstdint>

namespace vcl {

using DWORD = std::uint32_t;
using BOOL = int;

inline constexpr DWORD SND_SYNC = 0x0000;
inline constexpr DWORD SND_ASYNC = 0x0001;
inline constexpr DWORD SND_NODEFAULT = 0x0002;
inline constexpr DWORD SND_MEMORY = 0x0004;
inline constexpr DWORD SND_LOOP = 0x0008;
inline constexpr DWORD SND_NOSTOP = 0x0010;
inline constexpr DWORD SND_PURGE = 0x0040;
inline constexpr DWORD SND_RESOURCE = 0x40004;

// SND_MEMORY: `sound` points at a complete RIFF WAVE image. SND_ASYNC|SND_LOOP repeats it until
// another call stops it; SND_NOSTOP leaves a sound already playing alone and returns FALSE.
// SND_RESOURCE: `sound` names a WAVE resource of `module`; it first stops what plays, and without
// SND_ASYNC returns when the sound has ended.
// A sound that cannot be played is replaced by the layer's short default sound, unless
// SND_NODEFAULT. SND_PURGE with a null sound stops everything at once.
// No audio device means silence: every call returns FALSE at once.
BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags);

} // namespace vcl
