// TWaylandDisplay: the game's own connection to a Wayland compositor: its globals and outputs, and
// reading what it sends.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_output;
struct wl_subcompositor;
struct xdg_wm_base;

namespace vcl {

class TWaylandSeat;

class TWaylandDisplay {
public:
    // Connects to the compositor that WAYLAND_DISPLAY names (wayland-0 when it is unset) and learns
    // its globals; throws Exception saying why when there is no compositor, or when it lacks what a
    // decorated window of shared-memory pixels needs. Nothing goes to standard error meanwhile.
    static void Open();
    // The open connection, or null.
    static TWaylandDisplay* Current() { return TheDisplay; }
    // Ends the connection; every window must be gone.
    static void Close();

    ~TWaylandDisplay();
    TWaylandDisplay(const TWaylandDisplay&) = delete;
    TWaylandDisplay& operator=(const TWaylandDisplay&) = delete;

    wl_display* Display() const { return FDisplay; }
    wl_compositor* Compositor() const { return FCompositor; }
    std::uint32_t CompositorVersion() const { return FCompositorVersion; }
    wl_shm* Shm() const { return FShm; }
    xdg_wm_base* Shell() const { return FShell; }
    wl_subcompositor* Subcompositor() const { return FSubcompositor; }
    TWaylandSeat* Seat() const { return FSeat.get(); }

    // The largest scale among the outputs (at least 1), and the size of that output in its own
    // pixels (0 x 0 when the compositor names none).
    int OutputScale() const;
    SDL_Point OutputSize() const;

    // Handles what the compositor has sent, without waiting; the handlers push SDL events.
    void Pump();
    // Waits up to timeoutMs (-1: no limit) for the compositor to send something and handles it;
    // false when nothing came in time.
    bool Wait(int timeoutMs);
    // Sends what is queued for the compositor.
    void Flush();

private:
    struct TOutput {
        wl_output* Output = nullptr;
        std::uint32_t Name = 0;
        int Scale = 1;
        int Width = 0;
        int Height = 0;
        bool Sideways = false;
    };

    TWaylandDisplay() = default;
    void Connect();
    // Ends the process when the connection has broken: nothing can be drawn or heard from again.
    [[noreturn]] void Lost() const;

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void OutputGeometry(void* data, wl_output* output, std::int32_t x, std::int32_t y, std::int32_t mmWidth,
                               std::int32_t mmHeight, std::int32_t subpixel, const char* make, const char* model,
                               std::int32_t transform);
    static void OutputMode(void* data, wl_output* output, std::uint32_t flags, std::int32_t width,
                           std::int32_t height, std::int32_t refresh);
    static void OutputDone(void* data, wl_output* output);
    static void OutputScaleChanged(void* data, wl_output* output, std::int32_t factor);

    // A plain pointer: the windows and the application object may outlive the statics' destructors.
    static TWaylandDisplay* TheDisplay;

    std::string FName;
    wl_display* FDisplay = nullptr;
    wl_registry* FRegistry = nullptr;
    wl_compositor* FCompositor = nullptr;
    std::uint32_t FCompositorVersion = 0;
    wl_shm* FShm = nullptr;
    xdg_wm_base* FShell = nullptr;
    wl_subcompositor* FSubcompositor = nullptr;
    std::vector<std::unique_ptr<TOutput>> FOutputs;
    std::unique_ptr<TWaylandSeat> FSeat;
};

} // namespace vcl
