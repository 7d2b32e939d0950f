// TImage, a picture control, and TTimer, a message timer kept by the message loop.
#pragma once

#include "Controls.h"
#include "Graphics.h"
#include "Streaming.h"

#include <SDL.h>

namespace vcl {

class TImage : public TControl, public TStreamable {
public:
    static constexpr const char* kClassName = "TImage";
    explicit TImage(TComponent* AOwner);
    const char* ClassName() const override { return kClassName; }

    // Assigning to the picture's bitmap resizes the control (AutoSize) and sets the key (Transparent).
    TPicture* Picture() { return &FPicture; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // Transparent: the colour of the picture's bottom-left pixel is not drawn, wherever it occurs.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    // Concerns progressively decoded pictures only; bitmaps show whole.
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool value) { FIncrementalDisplay = value; }

    void Paint(const TPaintTarget& target) override;
    SDL_Rect OpaqueBox() const override;
    void Composed() override;
    bool SetProperty(std::string_view name, const TValue& value, TLayoutContext& context) override;

private:
    void PictureChanged();
    TPicture FPicture;
    bool FAutoSize = false;
    bool FTransparent = false;
    bool FCenter = false;
    bool FStretch = false;
    bool FIncrementalDisplay = false;
};

class TTimer : public TComponent, public TStreamable {
public:
    static constexpr const char* kClassName = "TTimer";
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    const char* ClassName() const override { return kClassName; }

    bool Enabled() const { return FEnabled; }
    // Enabling starts the count: the first tick comes one interval later. Enabling an enabled timer
    // changes nothing; disabling stops the ticks.
    void SetEnabled(bool value);
    unsigned Interval() const { return FInterval; }
    // A new interval restarts the count of an enabled timer.
    void SetInterval(unsigned milliseconds);
    TNotifyEvent OnTimer;

    bool SetProperty(std::string_view name, const TValue& value, TLayoutContext& context) override;

    // The message loop's side: when the next tick is due, and the tick itself. A late tick fires
    // once and the next is due one interval after the schedule, or after now when that has passed.
    Uint64 DueAt() const { return FDueAt; }
    void Tick(Uint64 now);

private:
    void Restart();
    bool FEnabled = true;
    unsigned FInterval = 1000;
    Uint64 FDueAt = 0;
};

} // namespace vcl
