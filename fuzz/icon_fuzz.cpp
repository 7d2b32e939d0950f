// libFuzzer target: the icon reader.
#include "Icon.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)vcl::ReadIconPictures(data, size);
    return 0;
}
