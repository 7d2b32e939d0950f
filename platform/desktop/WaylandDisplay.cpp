// The connection to the Wayland compositor: globals, outputs, the shell's pings, and reading events.
#include "WaylandDisplay.h"
#include "StdDescriptors.h"
#include "Exception.h"
#include "WaylandSeat.h"

#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vcl {
namespace {

// libwayland says what went wrong on standard error unless told otherwise; the game says it in its
// own words, and only when neither Wayland nor X11 can be had.
char LastLibraryMessage[512];

// Each message overwrites the one before, so Connect and Lost find the newest. vsnprintf cuts it
// at 511 characters and still ends it with a null.
void KeepLibraryMessage(const char* format, va_list args)
{
    std::vsnprintf(LastLibraryMessage, sizeof LastLibraryMessage, format, args);
    // The text is set inside a longer sentence, so the line ends at its tail go: "abc\n\n" becomes
    // "abc". An empty message stops at n > 0, before n - 1 could wrap.
    for (std::size_t n = std::strlen(LastLibraryMessage); n > 0 && LastLibraryMessage[n - 1] == '\n'; --n)
        LastLibraryMessage[n - 1] = '\0';
}

// wl_compositor 4 takes damage in buffer pixels; wl_output 2 tells its scale; wl_seat 5 would add
// the pointer's frames and wheel steps, which the game does not use.
constexpr std::uint32_t kCompositorVersion = 4;
constexpr std::uint32_t kShmVersion = 1;
// These versions are ceilings: Global binds the smaller of the number here and the one announced.
// Raising one can bring events that the listener has no handler for, so the listener has to grow
// with it.
constexpr std::uint32_t kOutputVersion = 2;
constexpr std::uint32_t kSeatVersion = 4;
constexpr std::uint32_t kShellVersion = 1;
constexpr std::uint32_t kSubcompositorVersion = 1;

// A client that does not answer the shell's ping is taken for hung.
void Ping(void*, xdg_wm_base* shell, std::uint32_t serial)
{
    // The pong has to carry the serial of the ping it answers.
    xdg_wm_base_pong(shell, serial);
}

} // namespace

TWaylandDisplay* TWaylandDisplay::TheDisplay = nullptr;

void TWaylandDisplay::Open()
{
    // A second call while the connection is open changes nothing.
    if (TheDisplay != nullptr)
        return;
    // Stored before Connect runs, so that Close can delete a half-made connection when Connect
    // throws. The destructor tests each pointer for that reason.
    TheDisplay = new TWaylandDisplay;
    try {
        TheDisplay->Connect();
    } catch (...) {
        Close();
        throw;
    }
}

void TWaylandDisplay::Close()
{
    // Deleting null does nothing, so this may be called when nothing is open, or twice.
    delete TheDisplay;
    TheDisplay = nullptr;
}

TWaylandDisplay::~TWaylandDisplay()
{
    // Without a connection no global was ever bound, so there is nothing to release.
    if (FDisplay == nullptr)
        return;
    // As a member the seat would be destroyed only after this body, when the connection is already
    // gone; it is released here while its objects can still be given back.
    FSeat.reset();
    if (FShell != nullptr)
        xdg_wm_base_destroy(FShell);
    if (FSubcompositor != nullptr)
        wl_subcompositor_destroy(FSubcompositor);
    for (const auto& output : FOutputs)
        wl_output_destroy(output->Output);
    if (FShm != nullptr)
        wl_shm_destroy(FShm);
    if (FCompositor != nullptr)
        wl_compositor_destroy(FCompositor);
    if (FRegistry != nullptr)
        wl_registry_destroy(FRegistry);
    // The destroy requests above are only queued; this sends them before the socket closes. A
    // failure no longer matters here.
    wl_display_flush(FDisplay);
    wl_display_disconnect(FDisplay);
}

void TWaylandDisplay::Connect()
{
    // Set before connecting, so that the reason for a failed connection lands in the buffer and
    // not on standard error.
    wl_log_set_handler_client(KeepLibraryMessage);
    const char* named = std::getenv("WAYLAND_DISPLAY");
    FName = named != nullptr && *named != '\0' ? named : "wayland-0";
    // Both sources of the reason are emptied first, or a failure could be reported with what an
    // earlier call left behind.
    LastLibraryMessage[0] = '\0';
    errno = 0;
    // Null lets libwayland pick the socket from the environment itself; FName only serves the
    // messages.
    FDisplay = wl_display_connect(nullptr);
    if (FDisplay == nullptr) {
        // The library's own words come first, then the system's error, then a fixed phrase when
        // neither was left.
        const std::string reason = LastLibraryMessage[0] != '\0' ? std::string(LastLibraryMessage)
                                   : errno != 0                ? std::strerror(errno)
                                                               : "no reason given";
        throw Exception("no Wayland compositor answers at " + FName + " (" + reason + ")");
    }
    // libwayland keeps the pointer to a listener and not a copy, so the listener must outlive this
    // call: hence static.
    static const wl_registry_listener registryListener{Global, GlobalRemove};
    FRegistry = wl_display_get_registry(FDisplay);
    wl_registry_add_listener(FRegistry, &registryListener, this);
    // The first round trip lists the globals, the second brings the outputs' modes and scales and
    // the seat's capabilities.
    for (int i = 0; i < 2; ++i)
        if (wl_display_roundtrip(FDisplay) < 0)
            throw Exception("the Wayland compositor at " + FName + " broke the connection");
    std::string missing;
    // Collects every lack before throwing: without wl_shm and xdg_wm_base the message ends in
    // "wl_shm, xdg_wm_base".
    const auto need = [&](bool present, const char* what) {
        if (!present)
            missing += (missing.empty() ? "" : ", ") + std::string(what);
    };
    // Also missing when the compositor offers an older version, since Global does not bind one
    // below 4. Outputs and a seat are not demanded.
    need(FCompositor != nullptr, "wl_compositor 4");
    need(FShm != nullptr, "wl_shm");
    need(FShell != nullptr, "xdg_wm_base");
    need(FSubcompositor != nullptr, "wl_subcompositor");
    if (!missing.empty())
        throw Exception("the Wayland compositor at " + FName + " offers no " + missing);
}

int TWaylandDisplay::OutputScale() const
{
    // Outputs of scale 1 and 2 give 2; no outputs give 1.
    int scale = 1;
    for (const auto& output : FOutputs)
        scale = std::max(scale, output->Scale);
    return scale;
}

SDL_Point TWaylandDisplay::OutputSize() const
{
    const TOutput* best = nullptr;
    // Of outputs with equal scale the first announced wins, because only a larger scale replaces
    // it.
    for (const auto& output : FOutputs)
        if (best == nullptr || output->Scale > best->Scale)
            best = output.get();
    if (best == nullptr)
        return {0, 0};
    // The mode is given unrotated: 1920 x 1080 on an output turned by 90 degrees is returned as
    // 1080 x 1920.
    return best->Sideways ? SDL_Point{best->Height, best->Width} : SDL_Point{best->Width, best->Height};
}

void TWaylandDisplay::Flush()
{
    // A flush that could not send everything fails with EAGAIN; the loop goes on until the queue
    // is empty.
    while (wl_display_flush(FDisplay) < 0) {
        if (errno != EAGAIN)
            Lost();
        // The socket is full: the compositor reads it as soon as it can.
        pollfd writable{wl_display_get_fd(FDisplay), POLLOUT, 0};
        // No time limit: this blocks until the socket takes more. A signal only leads to another
        // try.
        if (poll(&writable, 1, -1) < 0 && errno != EINTR)
            Lost();
    }
}

void TWaylandDisplay::Pump()
{
    // Events already queued are handled first, since prepare_read refuses while the queue holds
    // any.
    if (wl_display_dispatch_pending(FDisplay) < 0)
        Lost();
    if (wl_display_prepare_read(FDisplay) != 0) {
        if (wl_display_dispatch_pending(FDisplay) < 0)
            Lost();
        return;
    }
    // Requests made by the handlers, pongs among them, leave before the socket is looked at.
    Flush();
    pollfd readable{wl_display_get_fd(FDisplay), POLLIN, 0};
    if (poll(&readable, 1, 0) > 0) {
        // Reading only sorts the events into queues; the handlers run in the dispatch below.
        if (wl_display_read_events(FDisplay) < 0)
            Lost();
    } else {
        // A successful prepare_read must be ended by a read or a cancel, or another thread reading
        // this display would wait for it.
        wl_display_cancel_read(FDisplay);
    }
    if (wl_display_dispatch_pending(FDisplay) < 0)
        Lost();
}

bool TWaylandDisplay::Wait(int timeoutMs)
{
    // Events already in the queue count as an arrival: they are handled and the call returns
    // without waiting.
    if (wl_display_prepare_read(FDisplay) != 0) {
        if (wl_display_dispatch_pending(FDisplay) < 0)
            Lost();
        return true;
    }
    // Sent before sleeping: the compositor may have nothing to say until it gets these requests.
    Flush();
    pollfd readable{wl_display_get_fd(FDisplay), POLLIN, 0};
    const int ready = poll(&readable, 1, timeoutMs);
    if (ready <= 0) {
        wl_display_cancel_read(FDisplay);
        // A signal: the caller looks at what it brought (SDL turns SIGTERM into a quit event).
        if (ready < 0 && errno != EINTR)
            Lost();
        // False for a timeout, true for a signal.
        return ready < 0;
    }
    if (wl_display_read_events(FDisplay) < 0 || wl_display_dispatch_pending(FDisplay) < 0)
        Lost();
    return true;
}

void TWaylandDisplay::Lost() const
{
    std::string line = "lost the connection to the Wayland display " + FName;
    // EPROTO means the compositor rejected a request; only then are there a code, an interface and
    // an object to name, as in "protocol error 3 on wl_surface 12".
    if (wl_display_get_error(FDisplay) == EPROTO) {
        const wl_interface* where = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(FDisplay, &where, &id);
        line += ": protocol error " + std::to_string(code) + " on " + (where != nullptr ? where->name : "an object") +
                " " + std::to_string(id);
    } else if (LastLibraryMessage[0] != '\0') {
        line += std::string(": ") + LastLibraryMessage;
    }
    const std::string said = line + "; the game ends\n";
    WriteToStandardError(said.c_str(), said.size());
    // As with a lost X display: nothing may wait on the dead connection on the way out.
    _exit(1);
}

// ---- Globals and outputs

void TWaylandDisplay::Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t version)
{
    // Runs for the globals listed in Connect's first round trip and again for any that appears
    // later, such as a monitor plugged in.
    auto* self = static_cast<TWaylandDisplay*>(data);
    const auto bind = [&](const wl_interface* type, std::uint32_t wanted) {
        // A compositor offering wl_output 4 is asked for 2, one offering 1 for 1: binding above
        // the announced version is a protocol error.
        return wl_registry_bind(registry, name, type, std::min(version, wanted));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= kCompositorVersion) {
        self->FCompositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, kCompositorVersion));
        self->FCompositorVersion = std::min(version, kCompositorVersion);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        self->FShm = static_cast<wl_shm*>(bind(&wl_shm_interface, kShmVersion));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        static const xdg_wm_base_listener shellListener{Ping};
        self->FShell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, kShellVersion));
        xdg_wm_base_add_listener(self->FShell, &shellListener, nullptr);
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        self->FSubcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, kSubcompositorVersion));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        // The two null entries are for name and description, which come with version 4; the output
        // is bound at 2 at most.
        static const wl_output_listener outputListener{OutputGeometry, OutputMode, OutputDone, OutputScaleChanged,
                                                            nullptr, nullptr};
        // Held by pointer because the listener keeps this address, which must not move when
        // FOutputs grows.
        auto output = std::make_unique<TOutput>();
        output->Name = name;
        output->Output = static_cast<wl_output*>(bind(&wl_output_interface, kOutputVersion));
        wl_output_add_listener(output->Output, &outputListener, output.get());
        self->FOutputs.push_back(std::move(output));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->FSeat) {
        self->FSeat = std::make_unique<TWaylandSeat>(static_cast<wl_seat*>(bind(&wl_seat_interface, kSeatVersion)));
    }
}

void TWaylandDisplay::GlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto* self = static_cast<TWaylandDisplay*>(data);
    // Only outputs are looked for; the removal of another global matches none and changes nothing.
    std::erase_if(self->FOutputs, [name](const std::unique_ptr<TOutput>& output) {
        if (output->Name != name)
            return false;
        // Destroyed before its TOutput is freed, so that no later event is handed a dead pointer.
        wl_output_destroy(output->Output);
        return true;
    });
}

void TWaylandDisplay::OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, const char*, const char*, std::int32_t transform)
{
    // The quarter turns have the odd numbers 1, 3, 5 and 7.
    static_cast<TOutput*>(data)->Sideways = (transform & 1) != 0; // 90 and 270 degrees, flipped or not
}

void TWaylandDisplay::OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                                 std::int32_t height, std::int32_t)
{
    // An output may list several modes; only the one in use gives the size.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0)
        return;
    auto* output = static_cast<TOutput*>(data);
    output->Width = width;
    output->Height = height;
}

// Each value is stored as its event comes, so nothing is left to do; the entry must still exist,
// since version 2 outputs send this event.
void TWaylandDisplay::OutputDone(void*, wl_output*) {}

void TWaylandDisplay::OutputScaleChanged(void* data, wl_output*, std::int32_t factor)
{
    static_cast<TOutput*>(data)->Scale = std::max(factor, 1);
}

} // namespace vcl
