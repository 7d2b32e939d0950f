// PlaySoundA: the three uses over one voice; sounds decoded once into the format every device is
// opened in; the device itself is TSoundDevice's.
#include "MMSystem.h"
#include "Forms.h"
#include "SoundDevice.h"
#include "Wave.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
namespace {

const DeviceSpec kDevice{kOutputRateHz, kOutputChannels, AUDIO_S16SYS};

// The resource whose data starts at `data`, if it is one of the module's.
const TResourceEntry* ResourceAt(const void* data)
{
    const TResourceTable& table = *GetModuleHandleA(nullptr);
    for (std::size_t i = 0; i < table.count; ++i)
        if (table.entries[i].data == data)
            return &table.entries[i];
    return nullptr;
}

TSoundDevice::Sound Shared(ChunkPtr chunk)
{
    return chunk ? TSoundDevice::Sound(std::move(chunk)) : nullptr;
}

// The decoded sound at `data`, or null when it cannot be played. Resources are decoded once and
// kept; other memory is decoded on every call (the device keeps it while it plays).
TSoundDevice::Sound SoundAt(const void* data)
{
    static std::map<const TResourceEntry*, TSoundDevice::Sound> resources;
    const TResourceEntry* resource = ResourceAt(data);
    if (resource == nullptr) {
        // Trust the image's own size: the caller owns memory we know nothing else of.
        return Shared(DecodeWave(data, kMaxRiffBytes, kDevice));
    }
    auto it = resources.find(resource);
    if (it != resources.end())
        return it->second;
    TSoundDevice::Sound sound = Shared(DecodeWave(resource->data, resource->size, kDevice));
    FreeResource(resource); // decoded: the stored bytes are read no more
    if (sound)
        resources.emplace(resource, sound);
    return sound;
}

TSoundDevice::Sound Default()
{
    static const TSoundDevice::Sound sound = Shared(DecodeWave(DefaultSound().data(), DefaultSound().size(), kDevice));
    return sound;
}

} // namespace

std::span<const unsigned char> DefaultSound()
{
    static const std::vector<unsigned char> wave = MakeDefaultWave();
    return wave;
}

BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags)
{
    // While a window shows itself, a sound that need not be waited for starts once the window's
    // first frame is on screen: reading it and starting the device then never delay the window.
    // Only the module's sounds wait, whose bytes outlive the call; a call that must play now lets
    // those that wait go first.
    if (Application->AwaitingFirstFrame()) {
        const bool purge = sound == nullptr || (flags & SND_PURGE);
        const bool ours = (flags & SND_RESOURCE) == SND_RESOURCE || ((flags & SND_MEMORY) && ResourceAt(sound) != nullptr);
        if (purge || ((flags & SND_ASYNC) && ours)) {
            const std::string name = sound != nullptr && (flags & SND_RESOURCE) == SND_RESOURCE ? sound : "";
            Application->AfterFirstFrame([sound, name, module, flags] {
                PlaySoundA(name.empty() ? sound : name.c_str(), module, flags);
            });
            return 1;
        }
        Application->RunAfterFirstFrame();
    }
    TSoundDevice& device = TSoundDevice::The();
    if (sound == nullptr || (flags & SND_PURGE))
        return device.Purge() ? 1 : 0;
    device.Open();
    if ((flags & SND_NOSTOP) && device.Playing())
        return 0;

    TSoundDevice::Sound chunk;
    if ((flags & SND_RESOURCE) == SND_RESOURCE)
        chunk = SoundAt(LockResource(LoadResource(module, FindResourceA(module, sound, "WAVE"))));
    else if (flags & SND_MEMORY)
        chunk = SoundAt(sound);
    if (chunk == nullptr) {
        if (flags & SND_NODEFAULT)
            return 0;
        chunk = Default();
        if (chunk == nullptr)
            return 0;
    }

    const bool started = (flags & SND_ASYNC) ? device.Start(std::move(chunk), (flags & SND_LOOP) != 0)
                                             : device.PlayToEnd(std::move(chunk));
    return started ? 1 : 0;
}

} // namespace vcl
