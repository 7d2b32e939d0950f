// WaitUntil: polling a condition with a deadline, the way tests wait for the game to react.
#pragma once

#include <chrono>
#include <thread>

namespace e2e {

// A generous default for anything a test waits for: the tests run on loaded 2-core machines.
inline constexpr std::chrono::seconds kPatience{20};
inline constexpr std::chrono::milliseconds kPollInterval{10};

// Calls condition every kPollInterval until it returns true (then true) or timeout has passed
// (then false, after one last call at the deadline). Never use a sleep where this works.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const bool past_deadline = std::chrono::steady_clock::now() >= deadline;
        if (condition()) {
            return true;
        }
        if (past_deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace e2e
