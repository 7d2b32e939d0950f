// How the process meets X errors: stale window errors pass, a lost display or a fatal error ends it.
#pragma once

namespace vcl {

// Installs the X error and I/O error handlers. Call once, before the video starts: SDL keeps the
// error handler it finds and chains to it. A late error about a window already destroyed is
// ignored (SDL may still send a wake-up to a window the server has just seen destroyed). Losing
// the connection, or any other X error, prints one line to standard error and ends the process at
// once with exit code 1: no destructor runs, so nothing waits on the dead connection.
void InstallXErrorHandlers();

} // namespace vcl
