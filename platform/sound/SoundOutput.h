// TSoundOutput: one voice on an opened sound device; the part of PlaySoundA that depends on the device.
#pragma once

#include "Wave.h"

#include <memory>

namespace vcl {

// Every device is opened in this format, so that each sound is decoded once for all of them.
inline constexpr int kOutputRateHz = 44100;
inline constexpr int kOutputChannels = 2;
inline constexpr int kOutputBytesPerFrame = 4; // signed 16-bit samples in the machine's byte order

// Made by the device's opener; then called from the window thread, one call at a time (the opener
// only starts a loop on it while the window thread is not inside a call). Chunks are in the format
// above.
class TSoundOutput {
public:
    using Sound = std::shared_ptr<const TChunk>;

    virtual ~TSoundOutput() = default;
    // Cuts what is heard and starts `chunk` from its beginning, repeated without end when `loop`.
    // The voice keeps the chunk for as long as it may still read it.
    virtual void Play(Sound chunk, bool loop) = 0;
    // Waits until the one-shot started last has been heard to its end: true then. After `limitMs`,
    // or when the device is lost, it silences the voice and returns false.
    virtual bool WaitEnd(Uint32 limitMs) = 0;
    // Silences the voice; returns once the device plays silence, or after a short bounded wait.
    virtual void Stop() = 0;
    // True while a sound started by Play is still heard.
    virtual bool Playing() = 0;
    // True once the device or its server has gone away; nothing is heard from it any more.
    virtual bool Lost() const = 0;
    // What plays the sound: the driver's name.
    virtual const char* Name() const = 0;
};

} // namespace vcl
