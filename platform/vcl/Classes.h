// The object model every component shares: ownership by owner, names, and the event types.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
    // The class name as the stored layout spells it ("TImage").
    virtual const char* ClassName() const { return "TObject"; }
};

enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                             ssMiddle = 32, ssDouble = 64;

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A key as the key events name it: a virtual-key code, the same whatever the keyboard layout.
// Letters are 'A'-'Z' (on a layout without Latin letters, the letter of the key's place on a US
// keyboard), the top row's digits '0'-'9' (by place, so also where the digits need Shift), the
// keypad's digits VK_NUMPAD0-VK_NUMPAD9; 0 once a handler has taken the key.
using WORD = std::uint16_t;
inline constexpr WORD VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
                      VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// A component belongs to its owner, which destroys it; the last one added goes first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const char* ClassName() const override { return "TComponent"; }
    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }
    TComponent* Owner() const { return FOwner; }
    // The owned components in creation order.
    const std::vector<TComponent*>& Components() const { return FComponents; }
    // The owned component of that name, or null.
    TComponent* FindComponent(std::string_view name) const;
    // Destroys every owned component, the last one added first.
    void DestroyComponents();

private:
    TComponent* FOwner;
    std::string FName;
    std::vector<TComponent*> FComponents;
};

} // namespace vcl
