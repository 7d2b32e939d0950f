// The session's PulseAudio server, or PipeWire's pulse server, through libpulse loaded at run time:
// the functions the pulse voice calls, a threaded main loop with a connected context, and what the
// server says of itself.
#pragma once

#include <SDL.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <memory>
#include <string>

namespace vcl {

#define VUSK_PULSE_FUNCTIONS(X)                                                                                       \
    X(pa_threaded_mainloop_new) X(pa_threaded_mainloop_free) X(pa_threaded_mainloop_start)                           \
    X(pa_threaded_mainloop_stop) X(pa_threaded_mainloop_lock) X(pa_threaded_mainloop_unlock)                         \
    X(pa_threaded_mainloop_get_api) X(pa_context_new) X(pa_context_unref) X(pa_context_connect)                      \
    X(pa_context_disconnect) X(pa_context_get_state) X(pa_context_errno) X(pa_context_get_server_info)               \
    X(pa_context_set_state_callback) X(pa_stream_new) X(pa_stream_unref) X(pa_stream_connect_playback)              \
    X(pa_stream_disconnect) X(pa_stream_get_state) X(pa_stream_set_state_callback) X(pa_stream_set_write_callback)   \
    X(pa_stream_write) X(pa_stream_update_timing_info) X(pa_stream_get_timing_info) X(pa_stream_get_time)         \
    X(pa_operation_get_state) X(pa_operation_unref) X(pa_strerror)

struct TPulseLibrary {
#define VUSK_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    VUSK_PULSE_FUNCTIONS(VUSK_PULSE_MEMBER)
#undef VUSK_PULSE_MEMBER
};

// Loaded once and kept: the library's threads and callbacks may outlive any object of ours. Null,
// with the reason in `why`, when the library is missing or lacks a function.
const TPulseLibrary* PulseLibrary(std::string& why);

// Polls `step` (called with the loop locked) until it says done (1) or failed (-1), or the deadline (0).
template <class Step>
int Await(const TPulseLibrary& pa, pa_threaded_mainloop* loop, Uint64 deadline, Step step)
{
    for (;;) {
        pa.pa_threaded_mainloop_lock(loop);
        const int result = step();
        pa.pa_threaded_mainloop_unlock(loop);
        if (result != 0)
            return result;
        if (SDL_GetTicks64() >= deadline)
            return 0;
        SDL_Delay(1);
    }
}

// What the server said when asked, before any stream is made.
struct TPulseServer {
    std::string name;        // "pulseaudio", "PulseAudio (on PipeWire 0.3.65)"
    std::string defaultSink; // empty when the server has nowhere to play
    bool late = false;       // a server took the connection but did not answer in time (frozen, or swamped)
};

// A threaded main loop with a context connected to the server a client of this session would use.
class TPulseConnection {
public:
    explicit TPulseConnection(const TPulseLibrary& pa) : FPa(pa) {}
    ~TPulseConnection();
    TPulseConnection(const TPulseConnection&) = delete;
    TPulseConnection& operator=(const TPulseConnection&) = delete;

    // Connects; false, with the reason, when no server answers by the deadline.
    bool Open(Uint64 deadline, TPulseServer& server, std::string& why);
    // Asks the server for its name and default sink.
    bool AskServer(Uint64 deadline, TPulseServer& server, std::string& why);

    const TPulseLibrary& Pa() const { return FPa; }
    pa_threaded_mainloop* Loop() const { return FLoop; }
    pa_context* Context() const { return FContext; }
    bool Failed() const { return FFailed.load(); }
    std::string Error() const { return FPa.pa_strerror(FPa.pa_context_errno(FContext)); }

private:
    static void OnState(pa_context* context, void* data);

    const TPulseLibrary& FPa;
    pa_threaded_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    std::atomic<bool> FFailed{false};
};

// Holds a connection's main loop lock for a scope.
class TPulseLock {
public:
    explicit TPulseLock(const TPulseConnection& c) : FConnection(c) { c.Pa().pa_threaded_mainloop_lock(c.Loop()); }
    ~TPulseLock() { FConnection.Pa().pa_threaded_mainloop_unlock(FConnection.Loop()); }
    TPulseLock(const TPulseLock&) = delete;
    TPulseLock& operator=(const TPulseLock&) = delete;

private:
    const TPulseConnection& FConnection;
};

// Connects and asks the server what it is, within `limitMs`; false, with the reason in `why`, when
// there is no library or no server answers (`server.late` tells a frozen one from none).
bool AskPulseServer(Uint32 limitMs, TPulseServer& server, std::string& why);
// The same, keeping the connection for a stream.
bool ConnectPulse(Uint64 deadline, std::unique_ptr<TPulseConnection>& connection, TPulseServer& server,
                  std::string& why);

} // namespace vcl
