// PlaySoundA on SDL's disk audio driver: what the game's three kinds of call send to the device.
#include "MMSystem.h"
#include "audio_match.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vcl;
using Names = std::vector<std::string>;

// The game's river loop and its bleat.
constexpr DWORD kLoop = SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_LOOP | SND_NOSTOP;
constexpr DWORD kBleat = SND_RESOURCE;

const std::string& OutputPath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("vusk-sound-layer-" + std::to_string(getpid()) + ".raw")).string();
    return path;
}

// The device writes to a file of this process, one buffer a millisecond: about five times real time.
class DiskDevice : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", OutputPath().c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
    void TearDown() override { std::filesystem::remove(OutputPath()); }
};
const auto* const kDiskDevice = ::testing::AddGlobalTestEnvironment(new DiskDevice);

const char* Data(const char* name)
{
    HMODULE module = GetModuleHandleA(nullptr);
    return static_cast<const char*>(LockResource(LoadResource(module, FindResourceA(module, name, "WAVE"))));
}

const audio::Pcm& Clip(const char* name)
{
    static std::map<std::string, audio::Pcm> clips;
    auto it = clips.find(name);
    if (it == clips.end()) {
        HMODULE module = GetModuleHandleA(nullptr);
        HRSRC found = FindResourceA(module, name, "WAVE");
        it = clips.emplace(name, audio::ToDeviceFormat(Data(name), SizeofResource(module, found))).first;
    }
    return it->second;
}

const audio::Pcm& DefaultClip()
{
    static const audio::Pcm clip = audio::ToDeviceFormat(DefaultSound().data(), DefaultSound().size());
    return clip;
}

class PlaySound : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opens the device if no test has yet: an unplayable image with SND_NODEFAULT plays nothing.
        static const char kNoWave[] = "not a wave image";
        PlaySoundA(kNoWave, nullptr, SND_ASYNC | SND_NODEFAULT | SND_MEMORY);
        // Whatever an earlier test of this process played lies before this point.
        PlaySoundA(nullptr, nullptr, SND_PURGE);
        Listen(0.01);
        from = audio::RawFrames(OutputPath());
    }

    void TearDown() override { PlaySoundA(nullptr, nullptr, SND_PURGE); }

    // Waits until the device has taken `seconds` more of sound.
    static void Listen(double seconds)
    {
        const std::size_t target = audio::RawFrames(OutputPath()) + static_cast<std::size_t>(seconds * audio::kRateHz);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (audio::RawFrames(OutputPath()) < target) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device stopped taking sound";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // What the file holds so far; a little behind the device (audio::kFileLagFrames).
    static std::size_t Written() { return audio::RawFrames(OutputPath()); }

    // What this test sent to the device, as known sounds in order.
    std::vector<audio::Segment> Heard()
    {
        out = audio::ReadRaw(OutputPath());
        return audio::Segments(out, from, {{"river", &Clip("RIVER"), true},
                                           {"mee", &Clip("MEE"), false},
                                           {"bee", &Clip("BEE"), false},
                                           {"default", &DefaultClip(), false}});
    }

    std::size_t from = 0;
    audio::Pcm out;
};

TEST_F(PlaySound, TheLoopStartsFromItsBeginningAndRepeatsWithoutASeam)
{
    PlaySoundA(Data("RIVER"), nullptr, kLoop);
    Listen(audio::Seconds(Clip("RIVER").Frames()) + 0.3);

    const std::vector<audio::Segment> heard = Heard();
    ASSERT_EQ(audio::Names(heard), Names{"river"}) << audio::Describe(heard);
    EXPECT_GT(heard[0].frames, Clip("RIVER").Frames() + audio::kBufferFrames) << audio::Describe(heard);
}

TEST_F(PlaySound, TheLoopLeavesASoundAlreadyPlayingAlone)
{
    PlaySoundA(Data("RIVER"), nullptr, kLoop);
    Listen(0.2);
    const std::size_t again = Written();
    PlaySoundA(Data("RIVER"), nullptr, kLoop);
    PlaySoundA(Data("MEE"), nullptr, kLoop);
    Listen(0.2);

    // Neither call restarted the river or cut it for the other sound.
    const std::vector<audio::Segment> heard = Heard();
    ASSERT_EQ(audio::Names(heard), Names{"river"}) << audio::Describe(heard);
    EXPECT_GT(heard[0].at + heard[0].frames, again + audio::kRateHz / 10) << audio::Describe(heard);
}

TEST_F(PlaySound, ThePurgeHasSilencedEverythingWhenItReturns)
{
    PlaySoundA(Data("RIVER"), nullptr, kLoop);
    Listen(0.2);
    PlaySoundA(nullptr, nullptr, SND_PURGE);
    const std::size_t purged = Written();
    Listen(0.2);

    const std::vector<audio::Segment> heard = Heard();
    ASSERT_EQ(audio::Names(heard), Names{"river"}) << audio::Describe(heard);
    EXPECT_LE(heard[0].at + heard[0].frames, purged + audio::kFileLagFrames) << audio::Describe(heard);
}

TEST_F(PlaySound, AnUnplayableLoopIsSilent)
{
    for (const char* image : {Data("MPEGWAVE"), Data("NOTAWAVE"), "RIFF\xff\xff\xff\x7fWAVE and nothing else"})
        PlaySoundA(image, nullptr, kLoop);
    Listen(0.2);

    const std::vector<audio::Segment> heard = Heard();
    EXPECT_TRUE(heard.empty()) << audio::Describe(heard);
}

class Bleat : public PlaySound, public ::testing::WithParamInterface<const char*> {};

TEST_P(Bleat, CutsTheLoopPlaysWholeAndReturnsAtItsEnd)
{
    const std::string name = GetParam();
    PlaySoundA(Data("RIVER"), nullptr, kLoop);
    Listen(0.2);
    PlaySoundA(name.c_str(), GetModuleHandleA(nullptr), kBleat);
    const std::size_t returned = Written();
    PlaySoundA(Data("RIVER"), nullptr, kLoop);
    Listen(0.2);

    const std::string heardAs = name == "MEE" ? "mee" : "bee";
    const std::vector<audio::Segment> heard = Heard();
    ASSERT_EQ(audio::Names(heard), (Names{"river", heardAs, "river"})) << audio::Describe(heard);
    const audio::Segment& bleat = heard[1];
    EXPECT_EQ(bleat.frames, Clip(name.c_str()).Frames()) << audio::Describe(heard);
    // The end was mixed when the call returned; its buffer may not have reached the file yet.
    EXPECT_GE(returned + audio::kBufferFrames + audio::kFileLagFrames, bleat.at + bleat.frames)
        << audio::Describe(heard);
}

INSTANTIATE_TEST_SUITE_P(GameBleats, Bleat, ::testing::Values("MEE", "BEE"));

class Unplayable : public PlaySound, public ::testing::WithParamInterface<const char*> {};

TEST_P(Unplayable, PlaysTheDefaultSoundInItsPlaceToItsEnd)
{
    PlaySoundA(Data("RIVER"), nullptr, kLoop);
    Listen(0.1);
    PlaySoundA(GetParam(), GetModuleHandleA(nullptr), kBleat);
    const std::size_t returned = Written();
    Listen(0.1);

    const std::vector<audio::Segment> heard = Heard();
    ASSERT_EQ(audio::Names(heard), (Names{"river", "default"})) << audio::Describe(heard);
    EXPECT_EQ(heard[1].frames, DefaultClip().Frames()) << audio::Describe(heard);
    EXPECT_GE(returned + audio::kBufferFrames + audio::kFileLagFrames, heard[1].at + heard[1].frames)
        << audio::Describe(heard);
}

// Missing, not a RIFF image, and an encoding SDL cannot decode.
INSTANTIATE_TEST_SUITE_P(Resources, Unplayable, ::testing::Values("NOSUCH", "NOTAWAVE", "MPEGWAVE"));

} // namespace
