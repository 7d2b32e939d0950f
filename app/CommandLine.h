// The command line: the options a desktop program answers before it opens any window.
#pragma once

#include <optional>

namespace vusk {

// Called first in main. Answers --help and --version on standard output (exit code 0) and refuses
// anything else with the usage on standard error (exit code 2): the exit code to return at once.
// With no arguments, names the application for the desktop and returns nothing: the game starts.
std::optional<int> ReadCommandLine(int argc, char* argv[]);

} // namespace vusk
