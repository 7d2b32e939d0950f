// libpulse by dlopen, and the connection to the session's server: a threaded main loop and a
// context, the server's name and default sink.
#include "PulseConnection.h"

#include <dlfcn.h>

namespace vcl {

// Loads libpulse once per process and uses it to bring up a connection: library, then main loop
// and context, then one question to the server. ConnectPulse runs these steps in that order
// against a single deadline, and each step that fails leaves its reason in `why`. libpulse's
// callbacks run on the main loop's own thread, so what they share with the waiting caller is
// guarded by the loop's lock or is atomic.
const TPulseLibrary* PulseLibrary(std::string& why)
{
    static TPulseLibrary library;
    static std::string failure;
    // The lambda runs on the first call only, so a failed load is not tried again: later calls
    // return null with the same stored reason.
    static const bool loaded = [] {
        void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            failure = std::string("libpulse is not installed (") + dlerror() + ")";
            return false;
        }
#define VUSK_PULSE_LOAD(name)                                                                                         \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                        \
    if (library.name == nullptr) {                                                                                    \
        failure = "libpulse.so.0 has no " #name;                                                                      \
        return false;                                                                                                 \
    }
        VUSK_PULSE_FUNCTIONS(VUSK_PULSE_LOAD)
#undef VUSK_PULSE_LOAD
        return true;
    }();
    if (!loaded)
        why = failure;
    return loaded ? &library : nullptr;
}

// Also cleans up after an Open that stopped halfway, hence the null checks.
TPulseConnection::~TPulseConnection()
{
    if (FLoop == nullptr)
        return;
    if (FContext != nullptr) {
        FPa.pa_threaded_mainloop_lock(FLoop);
        // Disconnecting moves the context to TERMINATED, which would otherwise call OnState on an
        // object being destroyed.
        FPa.pa_context_set_state_callback(FContext, nullptr, nullptr);
        FPa.pa_context_disconnect(FContext);
        FPa.pa_context_unref(FContext);
        // The lock must be released first: stopping waits for the loop's thread to end, and that
        // thread may need the lock.
        FPa.pa_threaded_mainloop_unlock(FLoop);
    }
    FPa.pa_threaded_mainloop_stop(FLoop);
    FPa.pa_threaded_mainloop_free(FLoop);
}

bool TPulseConnection::Open(Uint64 deadline, TPulseServer& server, std::string& why)
{
    FLoop = FPa.pa_threaded_mainloop_new();
    if (FLoop == nullptr) {
        why = "couldn't make a libpulse main loop";
        return false;
    }
    FContext = FPa.pa_context_new(FPa.pa_threaded_mainloop_get_api(FLoop), "Vusk");
    if (FContext == nullptr) {
        why = "couldn't make a libpulse context";
        return false;
    }
    // No lock is needed up to the start below, as the loop's thread does not run yet.
    FPa.pa_context_set_state_callback(FContext, OnState, this);
    if (FPa.pa_context_connect(FContext, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        why = "no sound server answered (" + Error() + ")";
        return false;
    }
    if (FPa.pa_threaded_mainloop_start(FLoop) < 0) {
        why = "couldn't start the libpulse main loop";
        return false;
    }
    // Connecting, authorizing and setting the name are good states but not READY, so they give 0
    // and are polled again; FAILED or TERMINATED gives -1 and ends the wait early.
    const int ready = Await(FPa, FLoop, deadline, [this] {
        const pa_context_state_t state = FPa.pa_context_get_state(FContext);
        return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
    });
    if (ready < 0)
        why = "no sound server answered (" + Error() + ")";
    else if (ready == 0)
        why = "the sound server did not answer in time";
    server.late = ready == 0;
    return ready > 0;
}

bool TPulseConnection::AskServer(Uint64 deadline, TPulseServer& server, std::string& why)
{
    struct Answer {
        TPulseServer* server;
        bool done = false;
    } answer{&server};
    FPa.pa_threaded_mainloop_lock(FLoop);
    pa_operation* asking = FPa.pa_context_get_server_info(
        FContext,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* a = static_cast<Answer*>(data);
            // A failed query comes with null info: the answer still counts as done, and the name
            // and sink stay as they were.
            if (info != nullptr) {
                // The info belongs to libpulse and lasts only for this callback, so the strings
                // are copied.
                a->server->name = info->server_name != nullptr ? info->server_name : "";
                a->server->defaultSink = info->default_sink_name != nullptr ? info->default_sink_name : "";
            }
            a->done = true;
        },
        &answer);
    FPa.pa_threaded_mainloop_unlock(FLoop);
    if (asking == nullptr) {
        why = "the sound server would not say its sink (" + Error() + ")";
        return false;
    }
    const int done = Await(FPa, FLoop, deadline, [&] {
        // The answer is checked first, because an answered operation is no longer RUNNING either;
        // one that ended without an answer gives -1.
        return answer.done ? 1 : FPa.pa_operation_get_state(asking) == PA_OPERATION_RUNNING ? 0 : -1;
    });
    FPa.pa_threaded_mainloop_lock(FLoop);
    FPa.pa_operation_unref(asking);
    FPa.pa_threaded_mainloop_unlock(FLoop);
    if (done <= 0) {
        why = "the sound server did not say its sink in time";
        server.late = done == 0;
        return false;
    }
    return true;
}

// Runs on the loop's thread; the flag is atomic so that Failed() can read it without the lock, and
// it is never cleared.
void TPulseConnection::OnState(pa_context* context, void* data)
{
    auto* self = static_cast<TPulseConnection*>(data);
    const pa_context_state_t state = self->FPa.pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        self->FFailed.store(true);
}

bool ConnectPulse(Uint64 deadline, std::unique_ptr<TPulseConnection>& connection, TPulseServer& server,
                  std::string& why)
{
    const TPulseLibrary* pa = PulseLibrary(why);
    if (pa == nullptr)
        return false;
    connection = std::make_unique<TPulseConnection>(*pa);
    // On failure the half-open connection stays with the caller, whose pointer destroys it.
    return connection->Open(deadline, server, why) && connection->AskServer(deadline, server, why);
}

bool AskPulseServer(Uint32 limitMs, TPulseServer& server, std::string& why)
{
    std::unique_ptr<TPulseConnection> connection;
    // The limit becomes one point in time for both steps: with 500 ms, a connection that takes 450
    // leaves 50 for the question.
    return ConnectPulse(SDL_GetTicks64() + limitMs, connection, server, why);
}

} // namespace vcl
