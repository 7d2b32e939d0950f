// Process: a child program started for a test, with its output captured and its exit code observed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Variables set for the child on top of the test's own environment (same name: replaced); of two
// entries with one name, the later wins.
using Environment = std::vector<std::pair<std::string, std::string>>;

class Process {
public:
    // Starts argv[0] (searched on PATH) with standard input from /dev/null and standard output
    // and error into one unlinked temporary file. The descriptors in inherited_fds stay open in
    // the child under the same numbers. Throws std::runtime_error naming the program when it
    // cannot be started. The child is killed if the test process dies first.
    explicit Process(std::vector<std::string> argv, const Environment& env = {},
                     const std::vector<int>& inherited_fds = {});
    // Kills (SIGKILL) and reaps a child still running.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Waits up to timeout for the child to end: its exit code, or minus the signal that ended
    // it; nullopt if still running. Once ended, returns the same result at once on every call.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    // True while the child has not ended (reaps it if it just did).
    bool Running();
    // Sends a signal and returns without waiting (e.g. SIGTERM for an orderly stop).
    void Signal(int signal_number);
    // Ends the child with SIGKILL and reaps it; nothing if it has already ended.
    void Kill();
    // Everything the child wrote to standard output and error so far, interleaved as written.
    std::string Output() const;
    int Pid() const { return pid_; }

private:
    int pid_ = -1;
    int output_fd_ = -1;
    std::optional<int> exit_;
};

}  // namespace e2e
