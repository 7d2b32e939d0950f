// TImageList over one strip bitmap.
#include "ImgList.h"
#include "Exception.h"

#include <string>

namespace vcl {

// A picture list is cut into cells of at least one pixel.
const TRegisterClass<TImageList> kImageListClass({{"Width", 1, kMaxLayoutExtentPx}, {"Height", 1, kMaxLayoutExtentPx}});

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

void TImageList::SetWidth(int value)
{
    if (value != FWidth) {
        FWidth = value;
        Clear();
    }
}

void TImageList::SetHeight(int value)
{
    if (value != FHeight) {
        FHeight = value;
        Clear();
    }
}

void TImageList::Clear()
{
    FStrip = TBitmap();
    FCount = 0;
}

void TImageList::AddStrip(const TBitmap& strip)
{
    const int added = FWidth > 0 && strip.Height() >= FHeight ? strip.Width() / FWidth : 0;
    if (added == 0)
        return;
    // The pictures lie side by side in one bitmap, whose width must stay a bitmap's.
    if ((static_cast<long long>(FCount) + added) * FWidth > kMaxStripWidthPx)
        throw Exception("an image list of " + std::to_string(FCount + added) + " pictures " +
                        std::to_string(FWidth) + " wide is wider than " + std::to_string(kMaxStripWidthPx) +
                        " pixels");
    TBitmap grown;
    grown.SetSize((FCount + added) * FWidth, FHeight);
    if (FCount > 0)
        grown.CopyRect(0, 0, FStrip, SDL_Rect{0, 0, FCount * FWidth, FHeight});
    grown.CopyRect(FCount * FWidth, 0, strip, SDL_Rect{0, 0, added * FWidth, FHeight});
    FStrip.Assign(&grown);
    FCount += added;
}

void TImageList::GetBitmap(int index, TBitmap* image) const
{
    if (image == nullptr)
        return;
    image->SetSize(FWidth, FHeight);
    if (index >= 0 && index < FCount)
        image->CopyRect(0, 0, FStrip, SDL_Rect{index * FWidth, 0, FWidth, FHeight});
}

bool TImageList::SetProperty(std::string_view name, const TValue& value, TLayoutContext& context)
{
    if (name == "Width")
        SetWidth(value.AsInt());
    else if (name == "Height")
        SetHeight(value.AsInt());
    else if (name == "AllocBy")
        SetAllocBy(value.AsInt());
    else if (name == "DrawingStyle")
        SetDrawingStyle(IdentValue<TDrawingStyle>(value, {{"dsFocus", dsFocus}, {"dsSelected", dsSelected},
                                                          {"dsNormal", dsNormal},
                                                          {"dsTransparent", dsTransparent}}));
    else if (name == "Bitmap") {
        TBitmap strip;
        context.LoadPicture(value, strip);
        AddStrip(strip);
    } else
        return false;
    return true;
}

} // namespace vcl
