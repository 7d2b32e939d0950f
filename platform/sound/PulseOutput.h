// The voice on the session's PulseAudio server (or PipeWire's pulse server), through libpulse
// loaded at run time.
#pragma once

#include "PulseConnection.h"
#include "SoundOutput.h"

#include <memory>
#include <string>

namespace vcl {

// A voice on the server's default sink, opened within `limitMs`: a queue deep enough that a busy
// machine does not drain it, into which each new sound is written just ahead of what is heard.
// Null, with the reason in `why`, when there is no library, no server, no default sink, or the
// stream fails.
std::unique_ptr<TSoundOutput> OpenPulseOutput(Uint32 limitMs, std::string& why);

} // namespace vcl
