// TNativeWindow: the SDL window behind a form: frame, placement, forced states and the window surface.
// Sizes and positions are in the display's pixels.
#pragma once

#include "WindowCanvas.h"
#include "WindowManager.h"

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vcl {

class TNativeWindow {
public:
    // Creates a hidden window with that client size; throws EOutOfResources when it cannot.
    TNativeWindow(const std::string& title, int clientWidth, int clientHeight, bool dialogFrame);
    ~TNativeWindow();
    TNativeWindow(const TNativeWindow&) = delete;
    TNativeWindow& operator=(const TNativeWindow&) = delete;

    Uint32 ID() const { return SDL_GetWindowID(FWindow); }
    SDL_Window* Handle() const { return FWindow; }
    void SetTitle(const std::string& title);
    void SetClientSize(int width, int height);
    // The client area's size in pixels as SDL has it (the size asked for, until the window manager
    // has its say).
    SDL_Point ClientSize() const;
    // Device pixels to a unit of the window system's coordinates (pointer, window size): 1 but for a
    // window on a scaled Wayland output, which counts in points.
    double PixelsPerPoint() const;
    // The frame the window manager will draw, asked for once before the window is first shown;
    // nullopt when no window manager answers.
    std::optional<TFrameExtents> FrameExtents();
    // Runs when a window manager that did not answer in time tells its frame after all (at the latest
    // when it frames the window): the placement made without it can be made again.
    std::function<void()> OnLateFrame;
    // The part of the desktop that windows may use.
    SDL_Rect WorkArea() const { return wm::WorkArea(FWindow); }
    // Puts the frame's top-left corner at (x, y), given the frame assumed around the client area.
    void SetFramePosition(int x, int y, const TFrameExtents& frame) { wm::PlaceFrame(FWindow, x, y, frame); }
    // Takes back a maximised or full-screen state put on the window from outside.
    void UndoForcedState() { wm::UndoForcedState(FWindow); }
    // Sets the icon from a Windows icon file image (its largest true-colour picture).
    void SetIcon(const void* ico, std::size_t size);
    void Show();
    void Hide();
    bool Shown() const { return FShown; }
    // The surface to compose into, sized to the window as it is; throws EOutOfResources naming the
    // reason when the video driver offers none.
    SDL_Surface* Surface();
    // Puts the composed surface on screen.
    void Present();
    // Puts the surface composed last on screen again; false when the surface no longer holds it
    // (the window changed size) or the window's pixels are not kept between frames.
    bool PresentAgain();

private:
    SDL_Window* FWindow = nullptr;
    // Where the driver's own window surface would be sized in points (Wayland).
    std::unique_ptr<TWindowCanvas> FCanvas;
    bool FShown = false;
    bool FFrameAsked = false;
    std::optional<TFrameExtents> FFrame;
};

} // namespace vcl
