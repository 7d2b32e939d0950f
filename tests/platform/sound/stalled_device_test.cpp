// PlaySoundA on a device that stops taking sound: the blocking call still returns, and so does the purge.
#include "MMSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace {

using namespace vcl;

TEST(StalledDevice, NeitherTheBleatNorThePurgeHangs)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vusk-sound-stalled-" + std::to_string(getpid()) + ".raw")).string();
    // The disk driver takes one buffer and then sleeps for ten minutes before the next.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "600000", 1);

    // The calls run on a thread of their own so that a hang fails the test instead of stopping it;
    // an SDL thread, so that SDL frees what it keeps for the thread when it ends.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    auto calls = [](void* data) {
        HMODULE module = GetModuleHandleA(nullptr);
        const void* river = LockResource(LoadResource(module, FindResourceA(module, "RIVER", "WAVE")));
        PlaySoundA(static_cast<const char*>(river), nullptr, SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_LOOP | SND_NOSTOP);
        PlaySoundA("BEE", module, SND_RESOURCE);
        PlaySoundA("NOSUCH", module, SND_RESOURCE);
        PlaySoundA(nullptr, nullptr, SND_PURGE);
        auto* finished = static_cast<std::shared_ptr<std::promise<void>>*>(data);
        (*finished)->set_value();
        delete finished;
        return 0;
    };
    SDL_DetachThread(SDL_CreateThread(calls, "sound calls", new std::shared_ptr<std::promise<void>>(done)));
    EXPECT_EQ(returned.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::filesystem::remove(path);
}

} // namespace
