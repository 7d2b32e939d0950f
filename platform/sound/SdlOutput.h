// The voice on one of SDL's own audio drivers (ALSA, disk, dummy...): SDL's device, fed by our callback.
#pragma once

#include "SoundOutput.h"

#include <memory>
#include <string>

namespace vcl {

// The device buffer for a driver: 256 frames on the file and null drivers, which nobody hears (the
// tests count in them); 1024 elsewhere (ALSA), where it is the period of a real card: the bleat
// within two periods, 46 ms, and a card seldom starved.
int SdlBufferFrames(const std::string& driver);

// Starts SDL's audio on `driver` and opens its default device. Null, with SDL's reason in `why`,
// when it cannot; SDL's audio is then stopped again. One at a time.
std::unique_ptr<TSoundOutput> OpenSdlOutput(const std::string& driver, std::string& why);

} // namespace vcl
