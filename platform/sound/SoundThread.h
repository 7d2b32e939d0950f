// The sound wing's own threads, started so that no failure of theirs can end the process, and the
// lines the wing says to the player.
#pragma once

#include <functional>
#include <string>

namespace vcl {

// Runs `body` on a detached thread named `name` (as `ps -L` and debuggers show it) that SDL may be
// called from. False, with the system's reason in `why`, when no thread can be started. An
// exception that leaves `body` ends the thread, never the process.
bool RunDetached(const char* name, std::function<void()> body, std::string& why) noexcept;

// One line on standard error, such as "no sound: ...". Never throws.
void Say(const std::string& line) noexcept;

} // namespace vcl
