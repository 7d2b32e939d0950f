// Sparing SDL's start the search for a session bus that cannot be found.
#include "SessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace vcl {
namespace {

// An address no bus can have: connecting to it fails at once, as a missing bus does.
constexpr const char* kNoBus = "unix:path=/dev/null/no-session-bus";

bool Executable(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

// libdbus runs its compiled-in dbus-launch, and failing that the first on the PATH.
bool DbusLaunchInstalled()
{
    if (Executable("/usr/bin/dbus-launch"))
        return true;
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (Executable((folder.empty() ? std::string(".") : std::string(folder)) + "/dbus-launch"))
            return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

// libdbus's own order: the address in the environment, the user's bus in the runtime folder, then
// autolaunching through the X display with dbus-launch (which needs a DISPLAY to try).
bool SearchCanOnlyFail()
{
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr)
        return false;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
        struct stat info {};
        if (lstat((std::string(runtime) + "/bus").c_str(), &info) == 0)
            return false;
    }
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' && !DbusLaunchInstalled();
}

} // namespace

TNoSessionBusSearch::TNoSessionBusSearch()
{
    if (SearchCanOnlyFail())
        FSet = setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 0) == 0;
}

TNoSessionBusSearch::~TNoSessionBusSearch()
{
    // What the game starts later finds the environment it was given.
    if (FSet)
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace vcl
