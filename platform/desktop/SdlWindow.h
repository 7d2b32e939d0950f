// TSdlWindow: a form's window made by SDL: on X11 with SDL's shared-memory window surface, and on
// SDL's other drivers (the tests' offscreen one among them).
#pragma once

#include "NativeWindow.h"

namespace vcl {

class TSdlWindow final : public TNativeWindow {
public:
    // Throws EOutOfResources when SDL makes no window.
    TSdlWindow(const std::string& title, int clientWidth, int clientHeight, bool dialogFrame);
    ~TSdlWindow() override;

    Uint32 ID() const override { return SDL_GetWindowID(FWindow); }
    void SetTitle(const std::string& title) override;
    void SetClientSize(int width, int height) override;
    SDL_Point ClientSize() const override;
    std::optional<TFrameExtents> FrameExtents() override;
    SDL_Rect WorkArea() const override { return wm::WorkArea(FWindow); }
    void SetFramePosition(int x, int y, const TFrameExtents& frame) override { wm::PlaceFrame(FWindow, x, y, frame); }
    void UndoForcedState() override { wm::UndoForcedState(FWindow); }
    void SetIcon(const void* ico, std::size_t size) override;
    void Show() override;
    void Hide() override;
    SDL_Surface* Surface() override;
    void Present() override;
    bool PresentAgain() override;
    int AskedScale() override;
    TDesktopRoom Room() override;

private:
    SDL_Window* FWindow = nullptr;
    bool FFrameAsked = false;
    std::optional<TFrameExtents> FFrame;
};

} // namespace vcl
