// The SDL window behind a form: creation, frame hints, icon, surface and presenting.
#include "NativeWindow.h"
#include "Bytes.h"
#include "Exception.h"
#include "Graphics.h"

#include <SDL_syswm.h>

#include <cstring>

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
    const auto* bytes = static_cast<const unsigned char*>(ico);
    if (bytes == nullptr || size < 6 || ReadLe16(bytes + 2) != 1)
        return;
    const int count = ReadLe16(bytes + 4);
    const unsigned char* best = nullptr;
    int bestSide = 0;
    for (int i = 0; i < count && 6u + 16u * (i + 1) <= size; ++i) {
        const unsigned char* entry = bytes + 6 + 16 * i;
        const int side = entry[0] == 0 ? 256 : entry[0];
        const std::uint32_t length = ReadLe32(entry + 8), offset = ReadLe32(entry + 12);
        if (offset + 40 > size || length > size - offset || ReadLe32(bytes + offset) != 40)
            continue; // not a plain DIB entry
        const unsigned char* dib = bytes + offset;
        const bool trueColour = ReadLe16(dib + 14) == 32 && ReadLe32(dib + 16) == 0;
        if (trueColour && side > bestSide && 40u + 4u * side * side <= length) {
            best = dib;
            bestSide = side;
        }
    }
    if (best == nullptr)
        return;
    SurfacePtr icon(SDL_CreateRGBSurfaceWithFormat(0, bestSide, bestSide, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!icon)
        return;
    for (int y = 0; y < bestSide; ++y) {
        const unsigned char* row = best + 40 + 4 * bestSide * (bestSide - 1 - y); // rows bottom first
        std::memcpy(static_cast<unsigned char*>(icon->pixels) + y * icon->pitch, row, 4u * bestSide);
    }
    SDL_SetWindowIcon(FWindow, icon.get());
}

void TNativeWindow::Show()
{
    SDL_ShowWindow(FWindow);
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
