// PlaySoundA without a usable audio device (SOUND_DRIVER, SOUND_FILE): every call returns at once,
// the blocking one included, and the only trace is one line on standard error.
#include "MMSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace vcl;

const char* Data(const char* name)
{
    HMODULE module = GetModuleHandleA(nullptr);
    return static_cast<const char*>(LockResource(LoadResource(module, FindResourceA(module, name, "WAVE"))));
}

TEST(SilentDevice, EveryCallReturnsAtOnceAndOneLineSaysWhy)
{
    setenv("SDL_AUDIODRIVER", SOUND_DRIVER, 1);
    setenv("SDL_DISKAUDIOFILE", SOUND_FILE, 1);
    ::testing::internal::CaptureStderr();
    // The game's calls in the order of a move, twice; a call that waited would hang the test.
    for (int move = 0; move < 2; ++move) {
        EXPECT_EQ(PlaySoundA(Data("RIVER"), nullptr, SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_LOOP | SND_NOSTOP), 0);
        EXPECT_EQ(PlaySoundA("BEE", GetModuleHandleA(nullptr), SND_RESOURCE), 0);
        EXPECT_EQ(PlaySoundA("NOSUCH", GetModuleHandleA(nullptr), SND_RESOURCE), 0);
        EXPECT_EQ(PlaySoundA(nullptr, nullptr, SND_PURGE), 0);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("no sound: ", 0), 0u) << said;
}

} // namespace
