// The sound calls the game makes, each with the board on screen at the moment it was made.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace game_test {

struct SoundCall {
    std::string what;  // "MEE", "BEE" (a bleat), "river" (the loop) or "stop"
    std::string board; // ShownBoard() when the call was made; empty for the river and the stop
};

bool operator==(const SoundCall& a, const SoundCall& b);
void PrintTo(const SoundCall& c, std::ostream* out);

// Every PlaySoundA call since the last ClearSounds(), in order.
const std::vector<SoundCall>& Sounds();
void ClearSounds();

} // namespace game_test
