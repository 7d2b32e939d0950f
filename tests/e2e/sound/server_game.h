// The real vusk under Xvfb playing through a private sound server: the configurations a Linux player
// has (PulseAudio; PipeWire through its pulse server or natively), the moves of a whole game, and
// what the recording of the server's sink holds.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "audio_match.h"
#include "harness/process.h"
#include "harness/recorder.h"
#include "harness/sound_server.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace sound_e2e {

// A sound server and the driver SDL is told to use (empty: the game chooses, as for a player).
struct Backend {
    const char* name;
    e2e::SoundServerKind server;
    const char* driver;
    const char* driverName; // the voice the game plays through, as it names it
};
std::ostream& operator<<(std::ostream& out, const Backend& backend);

inline const Backend kPulseAudio{"PulseAudio", e2e::SoundServerKind::PulseAudio, "", "pulseaudio"};
inline const Backend kPipeWirePulse{"PipeWireThroughPulse", e2e::SoundServerKind::PipeWire, "pulseaudio", "pulseaudio"};
inline const Backend kPipeWireNative{"PipeWireNative", e2e::SoundServerKind::PipeWire, "pipewire", "pipewire"};
inline const Backend kPipeWire{"PipeWire", e2e::SoundServerKind::PipeWire, "", "pipewire"};

// A move: the sheep's cell and the free cell it goes to.
struct Move {
    int from;
    int to;
};
// The fifteen moves of a shortest solution.
const std::vector<Move>& Solution();
// "bee" for a white sheep's move, "mee" for a black one's, along Solution() from the first board.
std::vector<std::string> BleatsOfSolution();

// The game's sounds as the device format holds them.
const audio::Pcm& River();
const audio::Pcm& Bee();
const audio::Pcm& Mee();
std::vector<audio::Segment> Heard(const audio::Pcm& recording);
audio::Pcm Recording(const e2e::Recorder& recorder);
// VUSK_KEEP_SOUND=<folder> keeps the recording there as <name>.raw (s16le stereo 44.1 kHz), for listening.
void Keep(const e2e::Recorder& recorder, const std::string& name);
// Frames of the device format in a span of time.
std::size_t FramesIn(std::chrono::duration<double> span);
// Waits until the first thing the recording holds is the river from its beginning, heard for a while.
bool RiverHeardFirst(const e2e::Recorder& recorder, std::chrono::milliseconds timeout);
// The lines of what the game wrote.
std::vector<std::string> LinesOf(const std::string& text);

// Exit, in window coordinates.
inline constexpr int kExitX = 2 + 184 + 37;
inline constexpr int kExitY = 2 + 408 + 12;

// The game on its own X server, its sound going to `server` (which must outlive it).
class ServerGame {
public:
    ServerGame(const e2e::SoundServer& server, const Backend& backend);
    ServerGame(const e2e::Environment& soundEnvironment);

    e2e::XClient& X() { return *x_; }
    e2e::Process& Game() { return *game_; }
    e2e::WindowId Window() const { return window_; }
    // A real left click in the middle of the cell.
    void Click(int cell);
    // A white sheep steps from cell 2 onto the free cell 3, at a player's pace.
    void MoveWhite();
    // Presses the cell (the press is what the game acts on) and releases; returns when it pressed.
    e2e::Recorder::Clock::time_point PressAndRelease(int cell);
    // What the board shows, e.g. "WWW.BBB".
    std::string Board();
    // Pixels of the blinking headline's colours: more than none once the victory has begun.
    int HeadlinePixels();

private:
    std::unique_ptr<e2e::Xvfb> xvfb_;
    std::unique_ptr<e2e::Process> game_;
    std::unique_ptr<e2e::XClient> x_;
    e2e::WindowId window_ = 0;
};

} // namespace sound_e2e
