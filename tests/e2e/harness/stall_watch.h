// StallWatch: notices when the machine itself does not run threads on time, so that a test of
// real-time sound can tell a fault the program caused from one that no program could have avoided.
//
// One thread per processor, each pinned to it and (where the test may) scheduled in real time above
// the sound servers' threads, and one ordinary thread, sleep a millisecond at a time and note every
// wake-up that comes late. On a shared or virtual machine even real-time threads are held up now
// and then for tens of milliseconds, longer than a sound server's cycle; ordinary threads (a
// game's window thread) far more often.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace e2e {

class StallWatch {
public:
    using Clock = std::chrono::steady_clock;
    enum class Kind { RealTime, Ordinary };
    struct Stall {
        Kind kind;
        Clock::time_point at;            // when the late wake-up came
        std::chrono::microseconds late;  // how late
    };

    // Starts watching; stalls shorter than `noticeFrom` are not kept.
    explicit StallWatch(std::chrono::microseconds noticeFrom = std::chrono::milliseconds{5});
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    std::vector<Stall> Stalls() const;
    // The longest stall of that kind that overlapped [from, to] (zero when none did).
    std::chrono::microseconds LongestBetween(Kind kind, Clock::time_point from, Clock::time_point to) const;

private:
    void Watch(Kind kind, int cpu);

    std::chrono::microseconds noticeFrom_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::vector<Stall> stalls_;
};

}  // namespace e2e
