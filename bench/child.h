// Child: a program started for a measurement, with its exact end, its resource use and the CPU
// time of each of its threads.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
using Environment = std::vector<std::pair<std::string, std::string>>;

// Milliseconds between two instants.
double Ms(Clock::time_point from, Clock::time_point to);

struct ThreadTime {
    int tid = 0;
    std::string name;
    double ms = 0;
};

struct ThreadTimes {
    double mainMs = 0;   // the thread that runs main()
    double totalMs = 0;  // every thread alive now
    std::vector<ThreadTime> threads; // main first
};

struct Ending {
    int status = 0;           // as wait4 gives it
    Clock::time_point at;     // when the process had ended
    struct rusage usage {};   // ru_maxrss: peak resident set in KiB
};

class Child {
public:
    // Starts argv[0] with the bench's environment plus `env`, standard output and error appended
    // to `log`. With `reportPresent`, the child gets the write end of a pipe on which the present
    // shim reports its first frame (see FirstPresent). Throws std::runtime_error when it cannot.
    Child(const std::vector<std::string>& argv, const Environment& env, const std::string& log,
          bool reportPresent = false);
    // Kills and reaps a child that is still running.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return FPid; }
    Clock::time_point StartedAt() const { return FStarted; }
    struct Present {
        Clock::time_point at; // when the first frame was on the X server
        double cpuMs;         // CPU time of the whole child until then
    };
    // The first frame, or nullopt after `timeout` (or if the child ended without one).
    std::optional<Present> FirstPresent(std::chrono::milliseconds timeout);
    // Waits for the end: when it came and the resource use; nullopt after `timeout`.
    std::optional<Ending> WaitEnd(std::chrono::milliseconds timeout);
    // True once the child has stopped itself (SIGSTOP), false after `timeout` or when it ended.
    bool WaitStopped(std::chrono::milliseconds timeout) const;
    // SIGKILL, then the ending (its ru_maxrss is still the peak reached).
    Ending Kill();
    // CPU time used so far by each thread, from the scheduler's own account in nanoseconds.
    ThreadTimes CpuTimes() const;

private:
    pid_t FPid = -1;
    int FPidFd = -1;
    int FPresentFd = -1;
    Clock::time_point FStarted;
    std::optional<Ending> FEnding;
};

// The difference of two readings of the same child, thread by thread (a thread that ended in
// between is not counted).
ThreadTimes Since(const ThreadTimes& before, const ThreadTimes& after);

} // namespace bench
