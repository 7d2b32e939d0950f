// StallWatch: pinned real-time sleepers, one per processor, and an ordinary one, noting late wake-ups.
#include "harness/stall_watch.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace e2e {
namespace {

constexpr std::chrono::milliseconds kTick{1};
// Above PulseAudio's (5) and below PipeWire's (88) real-time threads: it must not delay the sound,
// only see when nothing gets to run.
constexpr int kPriority = 20;

}  // namespace

StallWatch::StallWatch(std::chrono::microseconds noticeFrom) : noticeFrom_(noticeFrom) {
    const long cpus = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    for (int cpu = 0; cpu < cpus; ++cpu) {
        threads_.emplace_back([this, cpu] { Watch(Kind::RealTime, cpu); });
    }
    threads_.emplace_back([this] { Watch(Kind::Ordinary, -1); });
}

StallWatch::~StallWatch() {
    stop_.store(true);
    for (std::thread& t : threads_) {
        t.join();
    }
}

void StallWatch::Watch(Kind kind, int cpu) {
    if (kind == Kind::RealTime) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        sched_param param{};
        param.sched_priority = kPriority;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // where it may; else it watches as it is
    }
    Clock::time_point due = Clock::now() + kTick;
    while (!stop_.load()) {
        std::this_thread::sleep_until(due);
        const Clock::time_point woke = Clock::now();
        const auto late = std::chrono::duration_cast<std::chrono::microseconds>(woke - due);
        if (late >= noticeFrom_) {
            std::lock_guard<std::mutex> lock(mutex_);
            stalls_.push_back({kind, woke, late});
        }
        due = woke + kTick;
    }
}

std::vector<StallWatch::Stall> StallWatch::Stalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stalls_;
}

std::chrono::microseconds StallWatch::LongestBetween(Kind kind, Clock::time_point from, Clock::time_point to) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::chrono::microseconds longest{0};
    for (const Stall& s : stalls_) {
        // The stall ran from (at - late) to at.
        if (s.kind == kind && s.at >= from && s.at - s.late <= to) {
            longest = std::max(longest, s.late);
        }
    }
    return longest;
}

}  // namespace e2e
