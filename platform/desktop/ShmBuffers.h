// TShmBuffers: a Wayland window's pixels in shared memory that the compositor reads, two buffers
// used in turn, each written again only once the compositor has let it go.
#pragma once

#include "Surface.h"

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_surface;

namespace vcl {

class TShmBuffers {
public:
    TShmBuffers() = default;
    ~TShmBuffers();
    TShmBuffers(const TShmBuffers&) = delete;
    TShmBuffers& operator=(const TShmBuffers&) = delete;

    // A buffer of that size that the compositor is not reading, to compose the whole picture into
    // (it holds an older picture); null with SDL's error saying why when no shared memory can be
    // had. When the compositor still holds both, waits for it to let one go, for at most a few
    // frames, and then makes a third rather than wait longer.
    SDL_Surface* Acquire(int width, int height);
    // Attaches the buffer Acquire gave to `surface`, damaging only the rectangles in which it
    // differs from the picture presented before, and commits. Nothing when nothing differs.
    void Present(wl_surface* surface);
    // The surface showing the last picture has gone: the next one is presented whole.
    void ForgetShown() { FShown = nullptr; }
    // Attaches the picture presented last to `surface` again, all of it damaged, for a commit that
    // must have the compositor draw the whole window again; false when there is none.
    bool AttachShown(wl_surface* surface) const;

    // The rectangles of rows in which two pictures of the same size differ, each as narrow as the
    // differing pixels of its rows; a band of neighbouring rows that differ is one rectangle.
    static std::vector<SDL_Rect> Changed(const SDL_Surface& before, const SDL_Surface& after);

private:
    struct TBuffer {
        ~TBuffer();
        wl_buffer* Buffer = nullptr;
        void* Data = nullptr;
        std::size_t Bytes = 0;
        bool Busy = false;
        SurfacePtr View;
    };

    std::unique_ptr<TBuffer> Make(int width, int height);
    TBuffer* FreeOfSize(int width, int height) const;

    std::vector<std::unique_ptr<TBuffer>> FBuffers;
    TBuffer* FDrawing = nullptr;
    TBuffer* FShown = nullptr;
};

} // namespace vcl
