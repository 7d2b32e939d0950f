// The sound wing's threads and lines: std::thread with every failure caught, pthread names, stderr.
#include "SoundThread.h"

#include <SDL.h>

#include <pthread.h>

#include <cstdio>
#include <system_error>
#include <thread>

namespace vcl {

bool RunDetached(const char* name, std::function<void()> body, std::string& why) noexcept
{
    try {
        std::thread([name, body = std::move(body)] {
            pthread_setname_np(pthread_self(), name);
            try {
                body();
            } catch (...) {
                // The body tells the player itself; what escapes it ends this thread only.
            }
            // SDL keeps a thread's error text in thread-local storage that it frees only for the
            // threads it started itself.
            SDL_TLSCleanup();
        }).detach();
        return true;
    } catch (const std::system_error& e) {
        try {
            why = e.code().message();
        } catch (...) {
        }
    } catch (...) {
        try {
            why = "no memory left";
        } catch (...) {
        }
    }
    return false;
}

void Say(const std::string& line) noexcept
{
    // One write, so that lines of two threads never mix.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace vcl
