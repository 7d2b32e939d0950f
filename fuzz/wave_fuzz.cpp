// libFuzzer target: the WAVE decoder, for a device at 44.1 kHz (sounds of that rate copied, of half
// of it doubled) and at 88.2 kHz. Only our own decoder reads the bytes.
#include "Wave.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const int rateHz : {vcl::kWaveRateHz, 2 * vcl::kWaveRateHz}) {
        vcl::DeviceSpec device;
        device.rate = rateHz;
        // Read back whole, as a voice reads it: every byte of it must lie inside what was decoded.
        if (const vcl::ChunkPtr chunk = vcl::DecodeWave(data, size, device)) {
            static std::vector<Uint8> out;
            out.resize(chunk->Bytes);
            chunk->CopyOut(0, out.data(), chunk->Bytes);
        }
    }
    return 0;
}
