// How the desktop knows the program's windows: their class, their icons, and the launcher's startup notification.
#pragma once

#include "Surface.h"

#include <cstddef>

#include <SDL.h>

#include <string>
#include <vector>

namespace vcl {

// Called first thing in main, while the process has one thread (it edits the environment):
// names the application for the desktop (WM_CLASS on X11, the app id on Wayland) and takes the
// launcher's DESKTOP_STARTUP_ID out of the environment, so that no child inherits it.
void SetDesktopIdentity(const std::string& applicationId);

// The id given to SetDesktopIdentity, empty before.
const std::string& DesktopApplicationId();

// Called for each new window before it is shown: while start-up is not yet complete, the window
// carries the launch's startup id (_NET_STARTUP_ID), so that the window manager ties it to the launch.
void MarkStartupWindow(SDL_Window* window);

// Called once a window is mapped: the first time, tells the launcher that start-up is complete
// (the "remove" message of the X startup notification), so that its busy cursor stops.
void CompleteStartup(SDL_Window* window);

// Gives the window every picture of the icon file image as its icon (on X11 all sizes in
// _NET_WM_ICON, from which the window manager picks the sharpest); false where the system takes only
// one size, or the image holds no picture.
bool SetWindowIcons(SDL_Window* window, const void* ico, std::size_t size);

} // namespace vcl
