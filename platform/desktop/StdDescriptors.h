// The process's standard descriptors, made valid before anything can open a file or a connection.
#pragma once

namespace vcl {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that the next connection
// (the X server's) can never take one of those numbers and receive what a library writes to
// standard output or error. Call first thing in main.
void OpenStandardDescriptors();

} // namespace vcl
