// TImageList: equal-sized pictures cut from strips, handed out by index.
#pragma once

#include "Classes.h"
#include "Graphics.h"
#include "Streaming.h"

#include <vector>

namespace vcl {

inline constexpr long long kMaxStripWidthPx = 1 << 15;

enum TDrawingStyle : std::uint8_t { dsFocus, dsSelected, dsNormal, dsTransparent };

class TImageList : public TComponent, public TStreamable {
public:
    static constexpr const char* kClassName = "TImageList";
    explicit TImageList(TComponent* AOwner);
    const char* ClassName() const override { return kClassName; }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // A new picture size empties the list.
    void SetWidth(int value);
    void SetHeight(int value);
    int AllocBy() const { return FAllocBy; }
    void SetAllocBy(int value) { FAllocBy = value; }
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle value) { FDrawingStyle = value; }
    // The number of pictures.
    int Count() const { return static_cast<int>(FPictures.size()); }
    // Appends every Width-wide slot of `strip` as a picture; throws Exception when the list would
    // grow wider than kMaxStripWidthPx.
    void AddStrip(const TBitmap& strip);
    void Clear();
    // Sizes `image` to Width x Height and copies picture `index` onto it; an index outside the list
    // draws nothing. Throws EOutOfResources when the bitmap cannot be had.
    void GetBitmap(int index, TBitmap* image) const;

    bool SetProperty(std::string_view name, const TValue& value, TLayoutContext& context) override;

private:
    int FWidth = 16;
    int FHeight = 16;
    int FAllocBy = 4;
    TDrawingStyle FDrawingStyle = dsNormal;
    std::vector<TBitmap> FPictures;
};

} // namespace vcl
