// Where a process's resident memory lies, mapping by mapping, summed by what the mappings hold.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// Reads /proc/<pid>/smaps and writes one line a kind of mapping to `path`: its resident KiB, a tab,
// the kind ("heap", "window surface", "library libSDL2-2.0.so.0", ...), the largest first, and the
// total last. Throws std::runtime_error when the process cannot be read.
void WriteMappings(pid_t pid, const std::string& path);

} // namespace bench
