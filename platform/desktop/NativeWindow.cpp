// The SDL window behind a form: creation, frame hints, placement, icon, surface and presenting.
#include "NativeWindow.h"
#include "Exception.h"
#include "Icon.h"
#include "WindowIdentity.h"

#include <SDL_syswm.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vcl {

TNativeWindow::TNativeWindow(const std::string& title, int clientWidth, int clientHeight, bool dialogFrame)
{
    // SDL 2.26's Wayland window surface is sized in points and enlarged by the compositor on a
    // scaled output, which blurs the text: there the window draws its pixels itself, at full size.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool ownPixels = driver != nullptr && std::strcmp(driver, "wayland") == 0;
    FWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientWidth,
                               clientHeight, SDL_WINDOW_HIDDEN | (ownPixels ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
    CheckSdl(FWindow != nullptr, "couldn't create the window \"" + title + "\"");
    if (ownPixels) {
        FCanvas = std::make_unique<TWindowCanvas>(FWindow);
        SetClientSize(clientWidth, clientHeight);
    }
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
    FCanvas.reset();
    wm::Forget(FWindow);
    SDL_DestroyWindow(FWindow);
}

void TNativeWindow::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(FWindow, title.c_str());
}

void TNativeWindow::SetClientSize(int width, int height)
{
    // In whole points: a size in pixels that the output's scale does not divide gets a pixel more,
    // which the composition fills with the form's colour.
    const double perPoint = PixelsPerPoint();
    SDL_SetWindowSize(FWindow, static_cast<int>(std::ceil(width / perPoint - 1e-6)),
                      static_cast<int>(std::ceil(height / perPoint - 1e-6)));
}

SDL_Point TNativeWindow::ClientSize() const
{
    SDL_Point size{0, 0};
    SDL_GetWindowSizeInPixels(FWindow, &size.x, &size.y);
    return size;
}

double TNativeWindow::PixelsPerPoint() const
{
    int points = 0, pixels = 0;
    SDL_GetWindowSize(FWindow, &points, nullptr);
    SDL_GetWindowSizeInPixels(FWindow, &pixels, nullptr);
    return points > 0 && pixels > points ? static_cast<double>(pixels) / points : 1.0;
}

std::optional<TFrameExtents> TNativeWindow::FrameExtents()
{
    if (!FFrameAsked && !FShown) {
        FFrameAsked = true;
        FFrame = wm::RequestFrameExtents(FWindow);
    }
    return FFrame;
}

void TNativeWindow::SetIcon(const void* ico, std::size_t size)
{
    if (SetWindowIcons(FWindow, ico, size))
        return;
    const std::vector<SurfacePtr> pictures = ReadIconPictures(ico, size);
    if (!pictures.empty())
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
    SDL_ClearError();
    SDL_Surface* surface = FCanvas ? FCanvas->Surface() : SDL_GetWindowSurface(FWindow);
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
    if (FCanvas)
        FCanvas->Present();
    else
        SDL_UpdateWindowSurface(FWindow);
}

bool TNativeWindow::PresentAgain()
{
    // SDL refuses a surface that a change of size has made invalid.
    return !FCanvas && SDL_UpdateWindowSurface(FWindow) == 0;
}

} // namespace vcl
