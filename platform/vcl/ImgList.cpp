// TImageList: pictures cut from strips.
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
    FPictures.clear();
}

void TImageList::AddStrip(const TBitmap& strip)
{
    const int added = FWidth > 0 && strip.Height() >= FHeight ? strip.Width() / FWidth : 0;
    if (added == 0)
        return;
    // Bounded as one bitmap of them all side by side would be, so that no layout grows a list without end.
    if ((static_cast<long long>(Count()) + added) * FWidth > kMaxStripWidthPx)
        throw Exception("an image list of " + std::to_string(Count() + added) + " pictures " +
                        std::to_string(FWidth) + " wide is wider than " + std::to_string(kMaxStripWidthPx) +
                        " pixels");
    // Each picture is its part of the strip: a strip read from the resources stays where it lies.
    for (int i = 0; i < added; ++i) {
        TBitmap picture;
        picture.AssignPart(strip, SDL_Rect{i * FWidth, 0, FWidth, FHeight});
        FPictures.push_back(std::move(picture));
    }
}

void TImageList::GetBitmap(int index, TBitmap* image) const
{
    if (image == nullptr)
        return;
    image->SetSize(FWidth, FHeight);
    if (index >= 0 && index < Count())
        image->CopyRect(0, 0, FPictures[static_cast<std::size_t>(index)], SDL_Rect{0, 0, FWidth, FHeight});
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
