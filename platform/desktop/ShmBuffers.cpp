// Shared-memory buffers for a Wayland window: made with memfd, handed out once released, presented
// with the damage found by comparing them.
#include "ShmBuffers.h"
#include "WaylandDisplay.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vcl {
namespace {

// Keeps a pool of shared-memory pictures for one Wayland window. Acquire picks or makes a buffer
// that is not Busy and remembers it as FDrawing; Present compares it with FShown, sends the
// differences, marks it Busy and makes it the new FShown. The compositor's release event clears
// Busy through Released, which happens only when the display's events are dispatched, hence the
// Pump and Wait calls in Acquire. FDrawing and FShown are plain pointers into FBuffers, so a
// buffer that is erased must not stay behind in either.
constexpr int kBytesPerPixel = 4;
// How long a paint waits for the compositor to let a buffer go before it makes another: a few
// frames, which a compositor that is not stuck never needs.
constexpr Uint64 kReleaseWaitMs = 100;
// Beyond this many rectangles the compositor is better served by the one around them all.
constexpr std::size_t kMostRects = 16;

void Released(void* data, wl_buffer*)
{
    *static_cast<bool*>(data) = false;
}

const wl_buffer_listener kReleaseListener{Released};

// The first and one past the last pixel in which two rows differ.
std::pair<int, int> DifferingSpan(const Uint32* a, const Uint32* b, int width)
{
    // For rows 1 2 3 4 5 and 1 9 3 8 5 the result is {1, 4}: columns 1 to 3, with the equal column
    // 2 inside. Equal rows give {width, width}, because the second loop stops at `first`.
    int first = 0;
    while (first < width && a[first] == b[first])
        ++first;
    int last = width;
    while (last > first && a[last - 1] == b[last - 1])
        --last;
    return {first, last};
}

} // namespace

TShmBuffers::TBuffer::~TBuffer()
{
    // View goes first because it only borrows the pixels in Data, and the mapping goes last. The
    // null checks let Make drop a half-built buffer at any step.
    View.reset();
    if (Buffer != nullptr)
        wl_buffer_destroy(Buffer);
    if (Data != nullptr)
        munmap(Data, Bytes);
}

TShmBuffers::~TShmBuffers() = default;

std::unique_ptr<TShmBuffers::TBuffer> TShmBuffers::Make(int width, int height)
{
    const int stride = width * kBytesPerPixel;
    auto buffer = std::make_unique<TBuffer>();
    buffer->Bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("vusk-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(buffer->Bytes)) != 0) {
        // The error text is built before close, which may change errno.
        SDL_SetError("no shared memory for a window of %d x %d pixels: %s", width, height, std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    // The compositor maps it too: it must never shrink under it.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    void* data = mmap(nullptr, buffer->Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        SDL_SetError("couldn't map the shared memory of the window: %s", std::strerror(errno));
        close(fd);
        return nullptr;
    }
    buffer->Data = data;
    TWaylandDisplay* display = TWaylandDisplay::Current();
    wl_shm_pool* pool = wl_shm_create_pool(display->Shm(), fd, static_cast<std::int32_t>(buffer->Bytes));
    buffer->Buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The pool and the descriptor are needed only to create the buffer: wl_buffer keeps the pool's
    // memory alive on the compositor's side, and our mapping outlives the closed descriptor.
    wl_shm_pool_destroy(pool);
    close(fd);
    // The listener keeps the address of Busy, so a TBuffer must stay where it is. FBuffers holds
    // them by unique_ptr, and its growth moves only the pointers.
    wl_buffer_add_listener(buffer->Buffer, &kReleaseListener, &buffer->Busy);
    // X11's pixel format, which the bitmaps are kept in, is wl_shm's XRGB8888.
    buffer->View.reset(SDL_CreateRGBSurfaceWithFormatFrom(data, width, height, 32, stride, kPixelFormat));
    if (!buffer->View)
        return nullptr;
    return buffer;
}

TShmBuffers::TBuffer* TShmBuffers::FreeOfSize(int width, int height) const
{
    for (const auto& buffer : FBuffers)
        if (!buffer->Busy && buffer->View->w == width && buffer->View->h == height)
            return buffer.get();
    return nullptr;
}

SDL_Surface* TShmBuffers::Acquire(int width, int height)
{
    // Dropped first, so that after a failed Acquire a call to Present does nothing.
    FDrawing = nullptr;
    TWaylandDisplay* display = TWaylandDisplay::Current();
    // Releases may be waiting to be read.
    display->Pump();
    // After a resize, buffers of the old size go as soon as they are free. Those still Busy stay,
    // since the compositor may be reading them, and a later Acquire removes them.
    std::erase_if(FBuffers, [&](const std::unique_ptr<TBuffer>& buffer) {
        const bool stale = !buffer->Busy && (buffer->View->w != width || buffer->View->h != height);
        if (stale && buffer.get() == FShown)
            FShown = nullptr;
        return stale;
    });
    TBuffer* free = FreeOfSize(width, height);
    const auto sized = std::count_if(FBuffers.begin(), FBuffers.end(), [&](const std::unique_ptr<TBuffer>& buffer) {
        return buffer->View->w == width && buffer->View->h == height;
    });
    const Uint64 deadline = SDL_GetTicks64() + kReleaseWaitMs;
    // Waits only if two or more buffers of this size exist, all Busy; with fewer, another is made
    // at once. Each pass gives Wait just the time left, such as 60 ms once 40 have gone, and looks
    // again, since something other than a release may have ended the wait.
    while (free == nullptr && sized >= 2) {
        const Uint64 now = SDL_GetTicks64();
        if (now >= deadline)
            break;
        display->Wait(static_cast<int>(deadline - now));
        free = FreeOfSize(width, height);
    }
    if (free == nullptr) {
        std::unique_ptr<TBuffer> made = Make(width, height);
        if (!made)
            return nullptr;
        free = made.get();
        FBuffers.push_back(std::move(made));
    }
    FDrawing = free;
    return free->View.get();
}

void TShmBuffers::Present(wl_surface* surface)
{
    if (FDrawing == nullptr)
        return;
    const SDL_Surface& after = *FDrawing->View;
    std::vector<SDL_Rect> damage;
    // A comparison needs the previous picture intact in another buffer of the same size. If the
    // shown buffer itself was drawn into again, its old pixels are gone and the whole window is
    // damaged.
    if (FShown != nullptr && FShown != FDrawing && FShown->View->w == after.w && FShown->View->h == after.h) {
        damage = Changed(*FShown->View, after);
        if (damage.empty()) {
            // Nothing is attached, so this buffer stays free and FShown still names the picture on
            // screen.
            FDrawing = nullptr;
            return;
        }
        if (damage.size() > kMostRects) {
            SDL_Rect all = damage.front();
            for (const SDL_Rect& rect : damage)
                SDL_UnionRect(&all, &rect, &all);
            damage.assign(1, all);
        }
    } else {
        damage.push_back({0, 0, after.w, after.h});
    }
    wl_surface_attach(surface, FDrawing->Buffer, 0, 0);
    for (const SDL_Rect& rect : damage)
        wl_surface_damage_buffer(surface, rect.x, rect.y, rect.w, rect.h);
    wl_surface_commit(surface);
    // A release cannot be missed by setting this after the commit, as events are not dispatched in
    // between.
    FDrawing->Busy = true;
    FShown = FDrawing;
    FDrawing = nullptr;
    TWaylandDisplay::Current()->Flush();
}

bool TShmBuffers::AttachShown(wl_surface* surface) const
{
    // Null before the first Present, after ForgetShown, and after Acquire has erased the shown
    // buffer on a change of size.
    if (FShown == nullptr)
        return false;
    wl_surface_attach(surface, FShown->Buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, FShown->View->w, FShown->View->h);
    return true;
}

std::vector<SDL_Rect> TShmBuffers::Changed(const SDL_Surface& before, const SDL_Surface& after)
{
    std::vector<SDL_Rect> rects;
    const auto rowBytes = static_cast<std::size_t>(after.w) * kBytesPerPixel;
    SDL_Rect band{0, 0, 0, 0};
    bool open = false;
    for (int y = 0; y < after.h; ++y) {
        const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(before.pixels) + y * before.pitch);
        const auto* b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(after.pixels) + y * after.pitch);
        if (std::memcmp(a, b, rowBytes) == 0) {
            if (open)
                rects.push_back(band);
            open = false;
            continue;
        }
        const auto [first, last] = DifferingSpan(a, b, after.w);
        if (!open) {
            band = {first, y, last - first, 1};
            open = true;
            continue;
        }
        // If columns 5 to 8 differ in row 10 and 3 to 6 in row 11, the band grows from {5, 10, 4,
        // 1} to {3, 10, 6, 2}. It widens to cover both rows and does not narrow again.
        const int left = std::min(band.x, first), right = std::max(band.x + band.w, last);
        band = {left, band.y, right - left, y - band.y + 1};
    }
    // A band that reaches the bottom row meets no equal row to close it, so it is added here.
    if (open)
        rects.push_back(band);
    return rects;
}

} // namespace vcl
