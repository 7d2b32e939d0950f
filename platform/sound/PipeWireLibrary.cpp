// libpipewire-0.3 by dlopen: each function looked up by name, pw_init called once.
#include "PipeWireLibrary.h"

#include <dlfcn.h>

namespace vcl {

// The first call does the loading inside a static's initializer, so concurrent first callers wait
// for it, and the outcome is kept: after a failure each later call gives the same reason without
// trying again.
const TPipeWireLibrary* PipeWireLibrary(std::string& why)
{
    static TPipeWireLibrary library;
    static std::string failure;
    static const bool loaded = [] {
        void* handle = dlopen("libpipewire-0.3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            failure = std::string("libpipewire is not installed (") + dlerror() + ")";
            return false;
        }
// The return leaves the enclosing lambda, so the first name dlsym can't find ends the load before
// pw_init is called.
#define VUSK_PIPEWIRE_LOAD(name)                                                                                      \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                        \
    if (library.name == nullptr) {                                                                                    \
        failure = "libpipewire-0.3.so.0 has no " #name;                                                               \
        return false;                                                                                                 \
    }
        VUSK_PIPEWIRE_FUNCTIONS(VUSK_PIPEWIRE_LOAD)
#undef VUSK_PIPEWIRE_LOAD
        library.pw_init(nullptr, nullptr);
        return true;
    }();
    // On success `why` keeps whatever the caller had in it, so test the returned pointer, not the
    // string.
    if (!loaded)
        why = failure;
    return loaded ? &library : nullptr;
}

} // namespace vcl
