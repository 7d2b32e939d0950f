// GraphWatch: libpipewire's profiler interface on a thread loop of its own, its reports kept by node.
#include "harness/graph_watch.h"

#include <pipewire/extensions/profiler.h>
#include <pipewire/impl-module.h>
#include <pipewire/pipewire.h>
#include <spa/param/profiler.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "harness/sound_server.h"
#include "harness/wait.h"

namespace e2e {

// Connects to a PipeWire server as a client, binds its profiler and tallies, by node name, the
// cycles reported and those left unfinished. The constructor starts a loop thread, connects under
// the loop lock and waits for the server's answer; after that the loop thread feeds reports to
// Profile, while Unfinished, Cycles and Describe read the tallies from the caller's thread. Two
// locks divide the state: the loop lock covers the PipeWire objects and the handshake flags, the
// mutex covers the three maps. Close takes everything down, for the destructor and for a
// constructor that fails.
struct GraphWatch::State {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_proxy* profiler = nullptr;
    spa_hook coreHook{};
    spa_hook registryHook{};
    spa_hook profilerHook{};
    // The done event counts only if it carries this number, so an answer to some other sync cannot
    // end the wait.
    int syncSeq = -1;
    bool synced = false; // the server has listed its globals, the profiler among them
    // Set by errors on the core only; an error on another object leaves it as it is.
    bool failed = false;

    void Close();

    mutable std::mutex mutex;
    std::map<std::string, std::vector<Miss>> misses;
    std::map<std::string, std::uint64_t> cycles;
    // The time of the cycle last counted for each name, by which Profile tells a repeat from a new
    // cycle.
    std::map<std::string, Clock::time_point> lastCycle;

    // Runs on the loop thread. Walks the objects packed one after another in the pod's body, and
    // in each profiler object takes the cycle's time from the clock and one result from each
    // follower block.
    void Profile(const spa_pod* pod)
    {
        const void* body = SPA_POD_BODY_CONST(pod);
        for (auto* object = static_cast<const spa_pod*>(body); spa_pod_is_inside(body, SPA_POD_BODY_SIZE(pod), object);
             object = static_cast<const spa_pod*>(spa_pod_next(object))) {
            if (!spa_pod_is_object_type(object, SPA_TYPE_OBJECT_Profiler))
                continue;
            // Filled in by the clock property and used by the follower blocks that come after it
            // in the same object. It starts again at zero for each object, so one driver's time is
            // not carried over to the next.
            std::int64_t cycleNs = 0;
            const spa_pod_prop* prop = nullptr;
            SPA_POD_OBJECT_FOREACH(reinterpret_cast<const spa_pod_object*>(object), prop)
            {
                if (prop->key == SPA_PROFILER_clock) {
                    int32_t flags = 0, id = 0;
                    const char* name = nullptr;
                    spa_pod_parse_struct(&prop->value, SPA_POD_Int(&flags), SPA_POD_Int(&id), SPA_POD_String(&name),
                                         SPA_POD_Long(&cycleNs));
                } else if (prop->key == SPA_PROFILER_followerBlock) {
                    int32_t id = 0, status = 0;
                    const char* name = nullptr;
                    int64_t prevSignal = 0, signal = 0, awake = 0, finish = 0;
                    // A block that does not parse or has no name is passed over. The name points
                    // into the pod, which is enough here because the map keys hold their own
                    // copies.
                    if (spa_pod_parse_struct(&prop->value, SPA_POD_Int(&id), SPA_POD_String(&name),
                                             SPA_POD_Long(&prevSignal), SPA_POD_Long(&signal), SPA_POD_Long(&awake),
                                             SPA_POD_Long(&finish), SPA_POD_Int(&status)) < 0 ||
                        name == nullptr)
                        continue;
                    // As pw-top counts a node's errors: a cycle it had not finished. A cycle may be
                    // reported more than once.
                    const Clock::time_point at{std::chrono::nanoseconds(cycleNs)};
                    std::lock_guard<std::mutex> lock(mutex);
                    std::vector<Miss>& missed = misses[name];
                    auto& last = lastCycle[name];
                    // A first report at time T with status 1 makes the count 1 and adds a miss;
                    // the same report again finds T already stored and changes nothing; a report
                    // at T2 with status 3 makes the count 2 and adds no miss.
                    if (last == at)
                        continue;
                    last = at;
                    ++cycles[name];
                    if (status != 3)
                        missed.push_back({at, status});
                }
            }
        }
    }
};

GraphWatch::GraphWatch(const SoundServer& server) : state_(std::make_unique<State>())
{
    std::string runtimeDir;
    for (const auto& [name, value] : server.ClientEnvironment())
        if (name == "PIPEWIRE_RUNTIME_DIR")
            runtimeDir = value;
    pw_init(nullptr, nullptr);
    State& s = *state_;
    s.loop = pw_thread_loop_new("graph-watch", nullptr);
    // Each step needs the one before it, so a null loop leaves a null context, and the check below
    // stops at the first failure.
    s.context = s.loop != nullptr ? pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0) : nullptr;
    // The profiler's protocol is an extension that each side loads for itself.
    if (s.context == nullptr || pw_context_load_module(s.context, PW_EXTENSION_MODULE_PROFILER, nullptr, nullptr) == nullptr ||
        pw_thread_loop_start(s.loop) < 0) {
        // The destructor does not run when the constructor throws, so the PipeWire objects have to
        // be released here.
        s.Close();
        throw std::runtime_error("GraphWatch: cannot start a PipeWire loop");
    }

    // PipeWire keeps a pointer to an event table rather than a copy, so the tables are static and
    // outlive every listener. The callbacks capture nothing and get their State through the data
    // argument.
    static const pw_core_events coreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.done = [](void* data, uint32_t id, int seq) {
            auto* self = static_cast<State*>(data);
            if (id == PW_ID_CORE && seq == self->syncSeq)
                self->synced = true;
        };
        events.error = [](void* data, uint32_t id, int, int, const char*) {
            if (id == PW_ID_CORE)
                static_cast<State*>(data)->failed = true;
        };
        return events;
    }();
    static const pw_profiler_events profilerEvents = [] {
        pw_profiler_events events{};
        events.version = PW_VERSION_PROFILER_EVENTS;
        events.profile = [](void* data, const spa_pod* pod) { static_cast<State*>(data)->Profile(pod); };
        return events;
    }();
    static const pw_registry_events registryEvents = [] {
        pw_registry_events events{};
        events.version = PW_VERSION_REGISTRY_EVENTS;
        events.global = [](void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict*) {
            auto* self = static_cast<State*>(data);
            // Only the first profiler offered is bound; its proxy and hook are single fields.
            if (self->profiler != nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Profiler) != 0)
                return;
            self->profiler = static_cast<pw_proxy*>(pw_registry_bind(self->registry, id, type, PW_VERSION_PROFILER, 0));
            if (self->profiler != nullptr)
                pw_proxy_add_object_listener(self->profiler, &self->profilerHook, &profilerEvents, self);
        };
        return events;
    }();

    // The loop thread is already running. Holding its lock until the listeners are attached and
    // syncSeq is stored keeps the callbacks from running against half-filled state.
    pw_thread_loop_lock(s.loop);
    // A remote name that is an absolute path selects that very socket, so the watch reaches the
    // test's server and not the desktop's own.
    s.core = pw_context_connect(
        s.context, pw_properties_new(PW_KEY_REMOTE_NAME, (runtimeDir + "/pipewire-0").c_str(), nullptr), 0);
    if (s.core != nullptr) {
        pw_core_add_listener(s.core, &s.coreHook, &coreEvents, &s);
        s.registry = pw_core_get_registry(s.core, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(s.registry, &s.registryHook, &registryEvents, &s);
        // The server answers requests in order, so the done event for this sync comes after the
        // globals that the registry request brought. If there is still no profiler by then, the
        // server has none.
        s.syncSeq = pw_core_sync(s.core, PW_ID_CORE, 0);
    }
    pw_thread_loop_unlock(s.loop);
    // The lock is taken anew for each look, which leaves the loop thread free to handle events in
    // between. Without a connection there is nothing to wait for.
    const bool bound = s.core != nullptr && WaitUntil([&] {
        pw_thread_loop_lock(s.loop);
        const bool done = s.synced || s.failed;
        pw_thread_loop_unlock(s.loop);
        return done;
    });
    pw_thread_loop_lock(s.loop);
    const bool ready = bound && !s.failed && s.profiler != nullptr;
    pw_thread_loop_unlock(s.loop);
    if (!ready) {
        s.Close();
        throw std::runtime_error("GraphWatch: the server at " + runtimeDir + " offered no profiler");
    }
}

GraphWatch::~GraphWatch()
{
    state_->Close();
}

// Releases in reverse order of creation: proxies before their core, the core before its context,
// the context before the loop it runs on. Null checks let it work on a State that was only partly
// built, and clearing the pointers makes a second call harmless.
void GraphWatch::State::Close()
{
    State& s = *this;
    // Stopping joins the loop thread, so it must come first and without the loop lock held.
    // Afterwards no callback can run, and the rest needs no locking.
    if (s.loop != nullptr)
        pw_thread_loop_stop(s.loop);
    if (s.profiler != nullptr)
        pw_proxy_destroy(s.profiler);
    if (s.registry != nullptr)
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(s.registry));
    if (s.core != nullptr)
        pw_core_disconnect(s.core);
    if (s.context != nullptr)
        pw_context_destroy(s.context);
    if (s.loop != nullptr)
        pw_thread_loop_destroy(s.loop);
    s.profiler = nullptr;
    s.registry = nullptr;
    s.core = nullptr;
    s.context = nullptr;
    s.loop = nullptr;
}

// Returns a copy made under the mutex, so the caller can go through it while the loop thread adds
// more. A name never reported gives an empty list.
std::vector<GraphWatch::Miss> GraphWatch::Unfinished(const std::string& node) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto it = state_->misses.find(node);
    return it == state_->misses.end() ? std::vector<Miss>{} : it->second;
}

std::uint64_t GraphWatch::Cycles(const std::string& node) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto it = state_->cycles.find(node);
    return it == state_->cycles.end() ? 0 : it->second;
}

std::string GraphWatch::Describe() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::string text;
    // The map keeps its names sorted, so the text lists nodes alphabetically, whatever order they
    // reported in.
    for (const auto& [name, cycles] : state_->cycles) {
        const auto missed = state_->misses.find(name);
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(cycles) + "/" +
                std::to_string(missed == state_->misses.end() ? 0 : missed->second.size());
    }
    return text;
}

} // namespace e2e
