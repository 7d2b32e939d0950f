// The voice on one of SDL's own audio drivers (PipeWire, ALSA, disk, dummy...), through SDL2_mixer.
#pragma once

#include "SoundOutput.h"

#include <memory>
#include <string>

namespace vcl {

// The device buffer for a driver: 512 frames on PipeWire, where it is the graph's quantum and the
// bleat must come within 50 ms (two to three quanta); 256 on the file and null drivers, which
// nobody hears; 1024 elsewhere (ALSA), where it is the period of a real card.
int MixerBufferFrames(const std::string& driver);

// Starts SDL's audio on `driver` and opens the mixer on its default device. Null, with SDL's
// reason in `why`, when it cannot; SDL's audio is then stopped again. One at a time.
std::unique_ptr<TSoundOutput> OpenMixerOutput(const std::string& driver, std::string& why);

} // namespace vcl
