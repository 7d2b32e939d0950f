// The SDL window behind a form: creation, frame hints, icon, surface and presenting.
#include "NativeWindow.h"
#include "Exception.h"
#include "Icon.h"
#include "WindowIdentity.h"

#include <SDL_syswm.h>

#include <vector>

namespace vcl {
namespace {


// A dialog frame has a caption and a border but no system menu and no buttons, as on the
// original platform; the window manager reads this from the Motif hints.
void AskForDialogFrame(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints{1 | 2, 4 /* move */, 2 | 8 /* border, title */, 0, 0};
    Display* display = info.info.x11.display;
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
}

XErrorHandler PreviousErrorHandler = nullptr;

int FilterXError(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    return PreviousErrorHandler != nullptr ? PreviousErrorHandler(display, error) : 0;
}

} // namespace

void TNativeWindow::IgnoreStaleWindowErrors()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        PreviousErrorHandler = XSetErrorHandler(FilterXError);
    }
}

TNativeWindow::TNativeWindow(const std::string& title, int clientWidth, int clientHeight, bool dialogFrame)
{
    FWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               clientWidth, clientHeight, SDL_WINDOW_HIDDEN);
    CheckSdl(FWindow != nullptr, "couldn't create the window \"" + title + "\"");
    MarkStartupWindow(FWindow);
    if (dialogFrame)
        AskForDialogFrame(FWindow);
}

TNativeWindow::~TNativeWindow()
{
    SDL_DestroyWindow(FWindow);
}

void TNativeWindow::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(FWindow, title.c_str());
}

void TNativeWindow::SetClientSize(int width, int height)
{
    SDL_SetWindowSize(FWindow, width, height);
}

void TNativeWindow::SetClientPosition(int x, int y)
{
    SDL_SetWindowPosition(FWindow, x, y);
}

void TNativeWindow::SetIcon(const void* ico, std::size_t size)
{
    std::vector<SurfacePtr> pictures = ReadIconPictures(ico, size);
    if (!pictures.empty() && !SetWindowIcons(FWindow, pictures))
        SDL_SetWindowIcon(FWindow, pictures.back().get());
}

void TNativeWindow::Show()
{
    SDL_ShowWindow(FWindow);
    CompleteStartup(FWindow);
    FShown = true;
}

void TNativeWindow::Hide()
{
    SDL_HideWindow(FWindow);
    FShown = false;
}

SDL_Surface* TNativeWindow::Surface()
{
    return SDL_GetWindowSurface(FWindow);
}

void TNativeWindow::Present()
{
    SDL_UpdateWindowSurface(FWindow);
}

} // namespace vcl
