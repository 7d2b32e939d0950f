// TImage painting and picture reactions; TTimer scheduling.
#include "ExtCtrls.h"
#include "Forms.h"

namespace vcl {

// Draws a picture within a control's box, and keeps the schedule of timers that the message loop
// ticks. A change of the picture comes back through OnChange to PictureChanged, which reapplies
// the transparency, fits the box and asks for a repaint. Paint and OpaqueBox must place the
// picture alike, as the form does not fill what OpaqueBox reports as covered. A timer is
// registered with Application while it lives and keeps its next due time in FDueAt.
const TRegisterClass<TImage> kImageClass;
const TRegisterClass<TTimer> kTimerClass;

TImage::TImage(TComponent* AOwner) : TControl(AOwner)
{
    SetBounds(0, 0, 105, 105);
    FPicture.OnChange = [this] { PictureChanged(); };
}

void TImage::PictureChanged()
{
    TBitmap* bitmap = FPicture.Bitmap();
    if (FTransparent != bitmap->Transparent())
        bitmap->SetTransparent(FTransparent);
    // An empty picture leaves the box as it is.
    if (FAutoSize && !bitmap->Empty())
        SetBounds(Left(), Top(), bitmap->Width(), bitmap->Height());
    Invalidate();
}

void TImage::SetAutoSize(bool value)
{
    FAutoSize = value;
    PictureChanged();
}

void TImage::SetTransparent(bool value)
{
    FTransparent = value;
    FPicture.Bitmap()->SetTransparent(value);
    Invalidate();
}

void TImage::SetCenter(bool value)
{
    FCenter = value;
    Invalidate();
}

void TImage::SetStretch(bool value)
{
    FStretch = value;
    Invalidate();
}

void TImage::Paint(const TPaintTarget& target)
{
    const TBitmap* bitmap = FPicture.Bitmap();
    if (bitmap->Empty())
        return;
    // Placed in designed pixels, then scaled, so that every scale shows the same layout.
    const int n = target.scale;
    SDL_Rect dst{target.originX, target.originY, n * bitmap->Width(), n * bitmap->Height()};
    if (FStretch) {
        dst.w = n * Width();
        dst.h = n * Height();
    } else if (FCenter) {
        // Halved in designed pixels before scaling: a 32 wide picture in a 105 wide box starts at
        // 36, or 72 device pixels at scale 2. A larger picture gets a negative offset and the clip
        // cuts it.
        dst.x += n * ((Width() - bitmap->Width()) / 2);
        dst.y += n * ((Height() - bitmap->Height()) / 2);
    }
    SDL_SetClipRect(target.surface, &target.clip);
    // A stretch to the picture's own size needs no scaler and takes the plain draw.
    if (FStretch && (dst.w != n * bitmap->Width() || dst.h != n * bitmap->Height()))
        bitmap->StretchDraw(target.surface, dst);
    else
        bitmap->Draw(target.surface, dst.x, dst.y, n);
}

SDL_Rect TImage::OpaqueBox() const
{
    const TBitmap* bitmap = FPicture.Bitmap();
    // A stretched picture is left to SDL's scaler, whose edges are its own.
    if (bitmap->Empty() || bitmap->Transparent() ||
        (FStretch && (bitmap->Width() != Width() || bitmap->Height() != Height())))
        return SDL_Rect{0, 0, 0, 0};
    const SDL_Rect box{0, 0, Width(), Height()};
    const SDL_Rect drawn{FCenter ? (Width() - bitmap->Width()) / 2 : 0, FCenter ? (Height() - bitmap->Height()) / 2 : 0,
                         bitmap->Width(), bitmap->Height()};
    // Only the part inside the box counts: a 120 wide picture centred in 105 starts at -7 and
    // covers 0 to 104.
    SDL_Rect covered{0, 0, 0, 0};
    return SDL_IntersectRect(&box, &drawn, &covered) ? covered : SDL_Rect{0, 0, 0, 0};
}

void TImage::Composed()
{
    FPicture.Bitmap()->Dormant();
}

bool TImage::SetProperty(std::string_view name, const TValue& value, TLayoutContext& context)
{
    if (SetControlProperty(name, value))
        return true;
    if (name == "Picture.Data")
        context.LoadPicture(value, *FPicture.Bitmap());
    else if (name == "AutoSize")
        SetAutoSize(value.AsBool());
    else if (name == "Transparent")
        SetTransparent(value.AsBool());
    else if (name == "Center")
        SetCenter(value.AsBool());
    else if (name == "Stretch")
        SetStretch(value.AsBool());
    else if (name == "IncrementalDisplay")
        SetIncrementalDisplay(value.AsBool());
    else
        return false;
    return true;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
    Application->AddTimer(this);
    Restart();
}

TTimer::~TTimer()
{
    Application->RemoveTimer(this);
}

void TTimer::Restart()
{
    FDueAt = SDL_GetTicks64() + FInterval;
}

void TTimer::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    if (FEnabled)
        Restart();
}

void TTimer::SetInterval(unsigned milliseconds)
{
    if (milliseconds == FInterval)
        return;
    FInterval = milliseconds;
    Restart();
}

void TTimer::Tick(Uint64 now)
{
    const Uint64 next = FDueAt + FInterval;
    // With an interval of 1000 and a tick due at 1000, running it at 1300 sets 2000, keeping the
    // rhythm; running it at 2500 sets 3500, so missed ticks are not made up.
    FDueAt = next > now ? next : now + FInterval;
    // Called after FDueAt is set, so a handler that changes the interval has the last word.
    if (OnTimer)
        OnTimer(this);
}

bool TTimer::SetProperty(std::string_view name, const TValue& value, TLayoutContext& context)
{
    if (name == "Enabled")
        SetEnabled(value.AsBool());
    else if (name == "Interval")
        SetInterval(static_cast<unsigned>(value.AsInt()));
    else if (name == "OnTimer")
        BindEvent(OnTimer, value, context, "OnTimer");
    else
        return false;
    return true;
}

} // namespace vcl
