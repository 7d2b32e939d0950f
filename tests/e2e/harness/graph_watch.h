// GraphWatch: a PipeWire server's own account of its cycles, as pw-top reads it: the cycles that a
// node had not finished when its driver ended them (pw-top's ERR), and when they came.
//
//   e2e::SoundServer server(e2e::SoundServerKind::PipeWire);
//   e2e::GraphWatch graph(server);
//   ... play ...
//   graph.Unfinished("Vusk")          // the cycles the node named Vusk had not finished in time
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

class SoundServer;

class GraphWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Miss {
        Clock::time_point at; // when the driver began the cycle, on this process's steady clock
        int status;           // 0 not triggered, 1 triggered, 2 awake (3 would be finished)
    };

    // Binds the server's profiler (PipeWire servers only) and returns once it reports cycles.
    // Throws std::runtime_error when it cannot.
    explicit GraphWatch(const SoundServer& server);
    ~GraphWatch();
    GraphWatch(const GraphWatch&) = delete;
    GraphWatch& operator=(const GraphWatch&) = delete;

    // The cycles, since the watch began, that the node of this name (node.name) had not finished.
    std::vector<Miss> Unfinished(const std::string& node) const;
    // Cycles in which a node of this name took part.
    std::uint64_t Cycles(const std::string& node) const;
    // "vusk_out 2610/0, Vusk 2598/3" (cycles/unfinished of every node that followed), for messages.
    std::string Describe() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace e2e
