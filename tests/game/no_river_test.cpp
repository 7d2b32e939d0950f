// The game built without a RIVER resource, in process on SDL's disk audio driver: silence between
// moves, and every move still bleats.
#include "Forms.h"
#include "MainUnit.h"
#include "audio_match.h"
#include "offscreen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vcl;
using Names = std::vector<std::string>;

std::string SoundFile(const char* name)
{
    return std::string(VUSK_SOUNDS_DIR) + "/" + name;
}

class GameWithoutRiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The disk driver runs about five times faster than real time. The environment is written
        // before the application starts its font lookup, a thread that reads it.
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        support::StartApplication();
        // Over the support's dummy driver; the device opens at the first sound, after this.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "disk", SDL_HINT_OVERRIDE);
        Application->CreateForm(Form1);
        support::Settle();
    }

    void TearDown() override { std::filesystem::remove(path); }

    // A left press on the cell, handled to its end (a bleat included).
    static void Press(int cell) { support::Click(*Form1, 2 + 106 * cell + 53, 212); }

    void Listen(double seconds)
    {
        const std::size_t target = audio::RawFrames(path) + static_cast<std::size_t>(seconds * audio::kRateHz);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (audio::RawFrames(path) < target) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device stopped taking sound";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    const std::string path =
        (std::filesystem::temp_directory_path() / ("vusk-sound-no-river-" + std::to_string(getpid()) + ".raw")).string();
};

TEST_F(GameWithoutRiver, IsSilentBetweenMovesAndStillBleats)
{
    Press(2);
    Press(3); // a white sheep steps onto the free cell
    Listen(0.3);
    Press(4);
    Press(2); // a black sheep jumps over it
    Listen(0.3);

    const audio::Pcm river = audio::LoadWav(SoundFile("river.wav"));
    const audio::Pcm bee = audio::LoadWav(SoundFile("bee.wav"));
    const audio::Pcm mee = audio::LoadWav(SoundFile("mee.wav"));
    const std::vector<audio::Segment> heard = audio::Segments(
        audio::ReadRaw(path), 0, {{"river", &river, true}, {"bee", &bee, false}, {"mee", &mee, false}});
    ASSERT_EQ(audio::Names(heard), (Names{"bee", "mee"})) << audio::Describe(heard);
    EXPECT_EQ(heard[0].frames, bee.Frames()) << audio::Describe(heard);
    EXPECT_EQ(heard[1].frames, mee.Frames()) << audio::Describe(heard);
}

} // namespace
