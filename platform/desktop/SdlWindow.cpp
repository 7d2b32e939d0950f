// An SDL window behind a form: creation, frame hints, placement, icon, surface and presenting.
#include "SdlWindow.h"
#include "Exception.h"
#include "Icon.h"
#include "WindowIdentity.h"

#include <cstring>
#include <vector>

namespace vcl {

// Wraps one SDL window, created hidden, and routes its frame, placement and work area through the
// wm helpers. The frame is asked for at most once, and only while the window is not shown; FFrame
// keeps the answer. An answer that comes later arrives through the callback given to wm::Watch,
// which stores it before running OnLateFrame, so a handler that calls FrameExtents already sees
// it. That callback holds `this`, which ties it to the object's lifetime.
TSdlWindow::TSdlWindow(const std::string& title, int clientWidth, int clientHeight, bool dialogFrame)
{
    FWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientWidth,
                               clientHeight, SDL_WINDOW_HIDDEN);
    CheckSdl(FWindow != nullptr, "couldn't create the window \"" + title + "\"");
    MarkStartupWindow(FWindow);
    if (dialogFrame)
        wm::AskForDialogFrame(FWindow);
    wm::Watch(FWindow, [this](const TFrameExtents& frame) {
        if (FFrameAsked && !FFrame) {
            FFrame = frame;
            if (OnLateFrame)
                OnLateFrame();
        }
    });
}

TSdlWindow::~TSdlWindow()
{
    // The watch goes first: its callback points at this object and belongs to a window that is
    // about to be destroyed.
    wm::Forget(FWindow);
    SDL_DestroyWindow(FWindow);
}

void TSdlWindow::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(FWindow, title.c_str());
}

void TSdlWindow::SetClientSize(int width, int height)
{
    SDL_SetWindowSize(FWindow, width, height);
}

SDL_Point TSdlWindow::ClientSize() const
{
    SDL_Point size{0, 0};
    SDL_GetWindowSizeInPixels(FWindow, &size.x, &size.y);
    return size;
}

std::optional<TFrameExtents> TSdlWindow::FrameExtents()
{
    // The flag, not FFrame, records the request, so a window manager that stayed silent is not
    // asked again. Once the window is shown, this only reports what is known.
    if (!FFrameAsked && !FShown) {
        FFrameAsked = true;
        FFrame = wm::RequestFrameExtents(FWindow);
    }
    return FFrame;
}

void TSdlWindow::SetIcon(const void* ico, std::size_t size)
{
    if (SetWindowIcons(FWindow, ico, size))
        return;
    const std::vector<SurfacePtr> pictures = ReadIconPictures(ico, size);
    // Reached only when SetWindowIcons returns false. With no readable picture the window keeps
    // the icon it has.
    if (!pictures.empty())
        SDL_SetWindowIcon(FWindow, pictures.back().get());
}

void TSdlWindow::Show()
{
    SDL_ShowWindow(FWindow);
    CompleteStartup(FWindow);
    FShown = true;
}

void TSdlWindow::Hide()
{
    SDL_HideWindow(FWindow);
    FShown = false;
}

SDL_Surface* TSdlWindow::Surface()
{
    // Clears any message left by an earlier SDL call, which would otherwise be reported below as
    // the reason for this failure.
    SDL_ClearError();
    SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
    if (surface == nullptr) {
        // SDL gives no reason when the driver has no framebuffer of its own and the hint keeps it
        // from making one out of a texture.
        std::string reason = SDL_GetError();
        if (reason.empty())
            reason = std::string("the ") + SDL_GetCurrentVideoDriver() + " video driver offers none";
        NoSurface(SDL_GetWindowTitle(FWindow), reason);
    }
    return surface;
}

void TSdlWindow::Present()
{
    SDL_UpdateWindowSurface(FWindow);
}

bool TSdlWindow::PresentAgain()
{
    // SDL refuses a surface that a change of size has made invalid.
    return SDL_UpdateWindowSurface(FWindow) == 0;
}

int TSdlWindow::AskedScale()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0 ? ScaleAskedByX11(FWindow) : 1;
}

TDesktopRoom TSdlWindow::Room()
{
    const SDL_Rect area = WorkArea();
    // This may use up the single frame request. Without an answer a default TFrameExtents stands
    // in, and a later call can give a different room once the late frame is in.
    const TFrameExtents frame = FrameExtents().value_or(TFrameExtents{});
    return {{area.w, area.h}, {frame.Left + frame.Right, frame.Top + frame.Bottom}, "the work area"};
}

} // namespace vcl
