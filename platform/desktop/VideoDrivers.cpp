// Which of SDL's video drivers are worth asking: Wayland only where a compositor could be found.
#include "VideoDrivers.h"

#include <SDL.h>

#include <cstdlib>

namespace vcl {
namespace {

bool Absolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

} // namespace

bool WaylandCanBeAsked()
{
    // libwayland's own order: a socket handed over, an absolute path, a name in the runtime folder.
    if (const char* socket = std::getenv("WAYLAND_SOCKET"); socket != nullptr && *socket != '\0')
        return true;
    return Absolute(std::getenv("WAYLAND_DISPLAY")) || Absolute(std::getenv("XDG_RUNTIME_DIR"));
}

std::string SdlDriversWithout(const std::string& leftOut)
{
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || leftOut == name)
            continue;
        if (!list.empty())
            list += ',';
        list += name;
    }
    return list;
}

} // namespace vcl
