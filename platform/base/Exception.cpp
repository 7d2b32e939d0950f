// The error family's one helper that needs SDL.
#include "Exception.h"

#include <SDL.h>

namespace vcl {

void CheckSdl(bool ok, const std::string& what)
{
    if (!ok)
        throw EOutOfResources(what + ": " + SDL_GetError());
}

} // namespace vcl
