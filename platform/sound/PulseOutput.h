// The voice on the session's PulseAudio server (or PipeWire's pulse server), through libpulse
// loaded at run time.
#pragma once

#include "SoundOutput.h"

#include <memory>
#include <string>

namespace vcl {

// What the server said when asked, before any stream is made.
struct TPulseServer {
    std::string name;        // "pulseaudio", "PulseAudio (on PipeWire 0.3.65)"
    std::string defaultSink; // empty when the server has nowhere to play
};

// Connects to the server a client of this session would use and asks it for its default sink:
// the server's answer, or nullopt-like failure with the reason in `why` (no libpulse, no server
// within `limitMs`). Used on its own to measure the cost of asking.
bool AskPulseServer(Uint32 limitMs, TPulseServer& server, std::string& why);

// A voice on that server's default sink, opened within `limitMs`: a queue deep enough that a busy
// machine does not drain it, cut at once by each new sound. Null, with the reason in `why`, when
// there is no library, no server, no default sink, or the stream fails.
std::unique_ptr<TSoundOutput> OpenPulseOutput(Uint32 limitMs, std::string& why);

} // namespace vcl
