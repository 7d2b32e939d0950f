// X error handlers: the stale-window filter, and an immediate end on a lost or failing display.
#include "XErrors.h"
#include "StdDescriptors.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vcl {
namespace {

const char* NameOf(Display* display)
{
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    return name != nullptr && *name != '\0' ? name : "(unnamed)";
}

// Xlib's own handler returns into exit(), whose destructors wait on the dead connection for ever.
int ConnectionLost(Display* display)
{
    char line[256];
    std::snprintf(line, sizeof line, "lost the connection to the display %s; the game ends\n", NameOf(display));
    WriteToStandardError(line, std::strlen(line));
    _exit(1);
}

int FatalOrStale(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    char reason[128] = "";
    XGetErrorText(display, error->error_code, reason, sizeof reason);
    char line[320];
    std::snprintf(line, sizeof line, "X error on the display %s: %s (request %u.%u); the game ends\n",
                  NameOf(display), reason, static_cast<unsigned>(error->request_code),
                  static_cast<unsigned>(error->minor_code));
    WriteToStandardError(line, std::strlen(line));
    _exit(1);
}

} // namespace

void InstallXErrorHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    XSetErrorHandler(FatalOrStale);
    XSetIOErrorHandler(ConnectionLost);
}

} // namespace vcl
