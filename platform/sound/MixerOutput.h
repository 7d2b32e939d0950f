// The voice on one of SDL's own audio drivers (ALSA, disk, dummy...), through SDL2_mixer.
#pragma once

#include "SoundOutput.h"

#include <memory>
#include <string>

namespace vcl {

// The device buffer for a driver: 256 frames on the file and null drivers, which nobody hears (the
// tests count in them); 1024 elsewhere (ALSA), where it is the period of a real card: the bleat
// within two periods, 46 ms, and a card seldom starved.
int MixerBufferFrames(const std::string& driver);

// Starts SDL's audio on `driver` and opens the mixer on its default device. Null, with SDL's
// reason in `why`, when it cannot; SDL's audio is then stopped again. One at a time.
std::unique_ptr<TSoundOutput> OpenMixerOutput(const std::string& driver, std::string& why);

} // namespace vcl
