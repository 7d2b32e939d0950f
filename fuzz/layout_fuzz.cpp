// libFuzzer target: the layout reader building a form of class TForm1 with the members and handlers
// the game publishes; a layout it accepts is then shown and painted on SDL's offscreen driver, and
// its picture list asked for its pictures as the sprites ask.
#include "layout_form.h"

#include "Exception.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    vcl::Application->Initialize();
    vcl::Application->SetTitle(" Vusk ");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        platform_tests::TLayoutForm form(std::string_view(reinterpret_cast<const char*>(data), size));
        form.Show();
        form.PaintNow();
        if (form.ImageList1 != nullptr)
            for (int index = -1; index <= form.ImageList1->Count(); ++index) {
                vcl::TBitmap picture;
                form.ImageList1->GetBitmap(index, &picture);
                vcl::TBitmap shown;
                shown.Assign(&picture);
                shown.SetTransparent(true);
            }
    } catch (const vcl::Exception&) {
        // Refused with the line and the fault, or a resource that could not be had: both end the
        // game with the error box, as they should.
    }
    return 0;
}
