// libpipewire-0.3 loaded at run time: the functions the PipeWire voice calls, so that the game
// starts on systems without it.
#pragma once

#include <pipewire/pipewire.h>

#include <string>

namespace vcl {

#define VUSK_PIPEWIRE_FUNCTIONS(X)                                                                                    \
    X(pw_init) X(pw_thread_loop_new) X(pw_thread_loop_get_loop) X(pw_thread_loop_start) X(pw_thread_loop_stop)       \
    X(pw_thread_loop_destroy) X(pw_thread_loop_lock) X(pw_thread_loop_unlock) X(pw_thread_loop_signal)               \
    X(pw_thread_loop_get_time) X(pw_thread_loop_timed_wait_full) X(pw_context_new) X(pw_context_destroy)             \
    X(pw_context_connect) X(pw_properties_new) X(pw_stream_new) X(pw_stream_destroy) X(pw_stream_add_listener)      \
    X(pw_stream_connect) X(pw_stream_get_state) X(pw_stream_get_node_id) X(pw_stream_dequeue_buffer)                \
    X(pw_stream_queue_buffer)

struct TPipeWireLibrary {
#define VUSK_PIPEWIRE_MEMBER(name) decltype(&::name) name = nullptr;
    VUSK_PIPEWIRE_FUNCTIONS(VUSK_PIPEWIRE_MEMBER)
#undef VUSK_PIPEWIRE_MEMBER
};

// Loaded and initialised once, and kept: its threads and plugins may outlive any object of ours.
// Null, with the reason in `why`, when the library is missing or lacks a function.
const TPipeWireLibrary* PipeWireLibrary(std::string& why);

} // namespace vcl
