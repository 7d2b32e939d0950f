// PlaySoundA: one voice, with the three uses the program makes of it.
#pragma once

#include "Resources.h"

#include <cstdint>
#include <span>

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

// Called on the window thread only. One voice: a new sound stops the one before it. The device
// opens on a thread of its own, starting at the first sound call, in 44,100 Hz signed 16-bit stereo:
// on the session's PipeWire server (libpipewire) or PulseAudio server (libpulse), else on SDL's ALSA
// driver; SDL_AUDIODRIVER names others (see TSoundDevice). No call waits for it, but a blocking
// one-shot waits for the first open, within its second. While a window shows itself (from its show
// event to its first frame on screen), an asynchronous sound of the module and a purge wait for that
// frame and return TRUE.
// SND_MEMORY: `sound` points at a complete RIFF WAVE image. SND_ASYNC returns at once; with SND_LOOP
// the sound repeats until another call stops it, and starts again from its beginning whenever a
// device opens anew (the server restarted, the card came back). SND_NOSTOP: while a sound plays,
// nothing happens and the call returns FALSE.
// SND_RESOURCE: `sound` names a WAVE resource of `module`. Without SND_ASYNC the call stops what
// plays and returns when the sound has ended (at most half a second later than its length, should
// the device stall).
// A sound that cannot be played is replaced by DefaultSound(), unless SND_NODEFAULT.
// SND_PURGE or a null sound: stops everything; returns once the device plays silence (a bounded
// wait of a few milliseconds), so that a close or an exit right after ends in silence.
// No audio device, or one that fails to open within a second: one line on standard error, and every
// call returns FALSE at once. A device that goes away: one line, then it is opened again.
BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags);

// The layer's own short sound (a RIFF WAVE image) for a sound that cannot be played.
std::span<const unsigned char> DefaultSound();

} // namespace vcl
