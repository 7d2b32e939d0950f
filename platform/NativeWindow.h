// TNativeWindow: the SDL window behind a form, with the frame model and the window surface.
#pragma once

#include <SDL.h>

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
    // Places the client area's top-left corner on the desktop.
    void SetClientPosition(int x, int y);
    // Sets the icon from a Windows icon file image (its largest true-colour picture).
    void SetIcon(const void* ico, std::size_t size);
    void Show();
    void Hide();
    bool Shown() const { return FShown; }
    // The surface to compose into, sized to the client area; null when the system has none.
    SDL_Surface* Surface();
    // Puts the composed surface on screen.
    void Present();

private:
    SDL_Window* FWindow = nullptr;
    bool FShown = false;
};

} // namespace vcl
