// The voice on the session's PipeWire server, through libpipewire loaded at run time.
#pragma once

#include "SoundOutput.h"

#include <memory>
#include <string>

namespace vcl {

// A stream to PipeWire's default sink whose data is made inside the server's own cycle, on
// PipeWire's real-time thread: a new sound is heard in the next cycle. Null, with the reason in
// `why`, when there is no library, no server, or no sink takes the stream within `limitMs`.
std::unique_ptr<TSoundOutput> OpenPipeWireOutput(Uint32 limitMs, std::string& why);

} // namespace vcl
