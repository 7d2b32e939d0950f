// The SDL window behind a form: creation, frame hints, placement, icon, surface and presenting.
#include "NativeWindow.h"
#include "Exception.h"
#include "Icon.h"
#include "WindowIdentity.h"

#include <SDL_syswm.h>

#include <vector>

namespace vcl {

// Owns one SDL window from hidden creation to destruction and passes title, size, icon and
// painting through to it. The frame's extents may arrive late: FrameExtents asks for them before
// the window is shown, and the watcher set up here stores a later answer and reports it through
// OnLateFrame.
TNativeWindow::TNativeWindow(const std::string& title, int clientWidth, int clientHeight, bool dialogFrame)
{
    FWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               clientWidth, clientHeight, SDL_WINDOW_HIDDEN);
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

TNativeWindow::~TNativeWindow()
{
    // The watcher captured `this`, so it is dropped before the window and this object go.
    wm::Forget(FWindow);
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

SDL_Point TNativeWindow::ClientSize() const
{
    SDL_Point size{0, 0};
    SDL_GetWindowSize(FWindow, &size.x, &size.y);
    return size;
}

std::optional<TFrameExtents> TNativeWindow::FrameExtents()
{
    // Asks once at most, and not while shown; later calls return what is stored, empty until an
    // answer comes.
    if (!FFrameAsked && !FShown) {
        FFrameAsked = true;
        FFrame = wm::RequestFrameExtents(FWindow);
    }
    return FFrame;
}

void TNativeWindow::SetIcon(const void* ico, std::size_t size)
{
    std::vector<SurfacePtr> pictures = ReadIconPictures(ico, size);
    // If the whole set isn't accepted, SDL gets just the last picture, the widest. With no
    // pictures the icon stays as it was.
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

// The surface belongs to the window and a resize invalidates it: fetch it again, and don't free
// it.
SDL_Surface* TNativeWindow::Surface()
{
    // SDL keeps old error messages, so without this an earlier failure could pass for this one's
    // reason.
    SDL_ClearError();
    SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
    if (surface == nullptr) {
        // SDL gives no reason when the driver has no framebuffer of its own and the hint keeps it
        // from making one out of a texture.
        std::string reason = SDL_GetError();
        if (reason.empty())
            reason = std::string("the ") + SDL_GetCurrentVideoDriver() + " video driver offers none";
        throw EOutOfResources("couldn't get a surface to paint the window \"" +
                              std::string(SDL_GetWindowTitle(FWindow)) + "\" on: " + reason);
    }
    return surface;
}

void TNativeWindow::Present()
{
    SDL_UpdateWindowSurface(FWindow);
}

} // namespace vcl
