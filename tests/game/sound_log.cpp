// Records PlaySoundA calls on their way to the real one; linked with --wrap for that symbol.
#include "sound_log.h"
#include "MMSystem.h"
#include "game_screen.h"

namespace game_test {
namespace {
std::vector<SoundCall> Log;
}

const std::vector<SoundCall>& Sounds()
{
    return Log;
}

void ClearSounds()
{
    Log.clear();
}

bool operator==(const SoundCall& a, const SoundCall& b)
{
    return a.what == b.what && a.board == b.board;
}

void PrintTo(const SoundCall& c, std::ostream* out)
{
    *out << c.what << (c.board.empty() ? "" : " over " + c.board);
}

} // namespace game_test

// The mangled name of vcl::PlaySoundA(const char*, HMODULE, DWORD).
extern "C" vcl::BOOL __real__ZN3vcl10PlaySoundAEPKcPKNS_14TResourceTableEj(const char*, vcl::HMODULE, vcl::DWORD);

extern "C" vcl::BOOL __wrap__ZN3vcl10PlaySoundAEPKcPKNS_14TResourceTableEj(const char* sound, vcl::HMODULE module,
                                                                           vcl::DWORD flags)
{
    using namespace game_test;
    if (flags & vcl::SND_PURGE)
        Log.push_back({"stop", ""});
    else if (flags & vcl::SND_LOOP)
        Log.push_back({"river", ""});
    else // a bleat: what the player sees while it plays
        Log.push_back({sound, ShownBoard()});
    return __real__ZN3vcl10PlaySoundAEPKcPKNS_14TResourceTableEj(sound, module, flags);
}
