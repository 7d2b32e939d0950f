// The process's standard descriptors, made valid before anything can open a file or a connection,
// and safe to write to whoever reads them.
#pragma once

#include <cstddef>

namespace vcl {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that the next connection
// (the X server's) can never take one of those numbers and receive what a library writes to
// standard output or error. Call first thing in main.
void OpenStandardDescriptors();

// From here on a write to a pipe whose reader has gone fails instead of ending the process: a line
// on standard error that no one reads must not end the game. Call once the game starts; before, a
// command line's answer into a closed pipe ends quietly, as a shell tool's does.
void IgnoreClosedPipes();

// Writes to standard error with write(2), for the moment the display is lost: stdio's buffers may be
// in any state then. Gives up quietly where the write fails.
void WriteToStandardError(const char* text, std::size_t length);

} // namespace vcl
