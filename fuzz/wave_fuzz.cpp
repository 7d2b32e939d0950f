// libFuzzer target: the WAVE decoder, for a device at 44.1 kHz (sounds of that rate copied, of half
// of it doubled) and at 88.2 kHz. Only our own decoder reads the bytes.
#include "Wave.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const int rateHz : {vcl::kWaveRateHz, 2 * vcl::kWaveRateHz}) {
        vcl::DeviceSpec device;
        device.rate = rateHz;
        (void)vcl::DecodeWave(data, size, device);
    }
    return 0;
}
