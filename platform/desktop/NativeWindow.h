// TNativeWindow: the system window behind a form: frame, placement, forced states and the surface it
// is painted through. Sizes and positions are in the display's pixels.
#pragma once

#include "Scale.h"
#include "WindowManager.h"

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vcl {

class TNativeWindow {
public:
    // A hidden window with that client size on the display the video started on (see Video.h):
    // our own Wayland window, or an SDL window on X11 or another of SDL's drivers. Throws
    // EOutOfResources when it cannot be made; the first window that Wayland cannot make is made on
    // X11 instead when an X server answers.
    static std::unique_ptr<TNativeWindow> Create(const std::string& title, int clientWidth, int clientHeight,
                                                 bool dialogFrame);
    virtual ~TNativeWindow() = default;
    TNativeWindow(const TNativeWindow&) = delete;
    TNativeWindow& operator=(const TNativeWindow&) = delete;

    // The window id that SDL events carry for this window.
    virtual Uint32 ID() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    // The client area's size in pixels as the system has it (the size asked for, until the window
    // manager has its say).
    virtual SDL_Point ClientSize() const = 0;
    // The frame the window manager will draw, asked for once before the window is first shown;
    // nullopt when no window manager answers.
    virtual std::optional<TFrameExtents> FrameExtents() = 0;
    // Runs when a window manager that did not answer in time tells its frame after all (at the latest
    // when it frames the window): the placement made without it can be made again.
    std::function<void()> OnLateFrame;
    // The part of the desktop that windows may use.
    virtual SDL_Rect WorkArea() const = 0;
    // Puts the frame's top-left corner at (x, y), given the frame assumed around the client area;
    // nothing where the system places windows itself (Wayland).
    virtual void SetFramePosition(int x, int y, const TFrameExtents& frame) = 0;
    // Takes back a maximised or full-screen state put on the window from outside.
    virtual void UndoForcedState() = 0;
    // Sets the icon from a Windows icon file image (its largest true-colour picture); nothing where
    // the desktop takes the icon from the menu entry (Wayland).
    virtual void SetIcon(const void* ico, std::size_t size) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    bool Shown() const { return FShown; }
    // The surface to compose the whole picture into, sized to the window as it is (on Wayland it
    // holds an older picture); throws EOutOfResources naming the reason when there is none.
    virtual SDL_Surface* Surface() = 0;
    // Puts the composed surface on screen.
    virtual void Present() = 0;
    // Puts the surface composed last on screen again; false when the surface no longer holds it
    // (the window changed size) or the window's pixels are not kept between frames.
    virtual bool PresentAgain() { return false; }

    // The scale the desktop asks windows to be drawn at, before fitting (see Scale.h).
    virtual int AskedScale() = 0;
    // The room the window must fit in at its scale.
    virtual TDesktopRoom Room() = 0;

protected:
    TNativeWindow() = default;
    [[noreturn]] void NoSurface(const std::string& title, std::string reason) const;

    bool FShown = false;
};

} // namespace vcl
