// Linked into a vusk by --wrap: a move's bleat throws what a failed allocation throws, an exception
// that is not the platform's, from inside the press's handler.
#include "MMSystem.h"

#include <new>

// The mangled name of vcl::PlaySoundA(const char*, HMODULE, DWORD).
extern "C" vcl::BOOL __real__ZN3vcl10PlaySoundAEPKcPKNS_14TResourceTableEj(const char*, vcl::HMODULE, vcl::DWORD);

extern "C" vcl::BOOL __wrap__ZN3vcl10PlaySoundAEPKcPKNS_14TResourceTableEj(const char* sound, vcl::HMODULE module,
                                                                           vcl::DWORD flags)
{
    if ((flags & vcl::SND_RESOURCE) == vcl::SND_RESOURCE && (flags & vcl::SND_ASYNC) == 0)
        throw std::bad_alloc();
    return __real__ZN3vcl10PlaySoundAEPKcPKNS_14TResourceTableEj(sound, module, flags);
}
