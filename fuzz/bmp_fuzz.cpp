// libFuzzer target: the bitmap reader, then what a sprite does with a picture (a copy, keyed).
#include "Exception.h"
#include "Graphics.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vcl::TBitmap bitmap;
    try {
        bitmap.LoadFromMemory(data, size, "FUZZ");
    } catch (const vcl::Exception&) {
        return 0; // refused with its reason: what a lying picture must get
    }
    vcl::TBitmap copy;
    copy.Assign(&bitmap);
    copy.SetTransparent(true);
    (void)copy.Pixel(0, copy.Height() - 1);
    return 0;
}
