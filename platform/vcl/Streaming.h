// How components come out of a stored layout: the class registry, what a form publishes to its
// layout, and how a component takes its stored properties.
#pragma once

#include "Classes.h"
#include "LayoutReader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vcl {

class TForm;
class TBitmap;
class TFont;

// The largest position or size, in pixels, that a layout may give a window or a control.
inline constexpr long long kMaxLayoutExtentPx = 8192;
// The largest font height, in pixels, that a layout may ask for.
inline constexpr long long kMaxFontHeightPx = 512;

// ---- The class registry

// The numbers a class allows for one of its properties where they differ from every class's.
struct TPropertyRange {
    const char* property;
    long long least, most;
};

// A class that a layout can name: how to make one for an owner, and its own ranges.
struct TComponentClass {
    const char* name;
    TComponent* (*make)(TComponent* owner);
    std::vector<TPropertyRange> ranges;
};

// Makes a class known to the layouts read from now on. Each component class registers itself in
// its own source file, so a class that is linked in is a class a layout can name.
void RegisterClass(TComponentClass componentClass);
// The registered class of that name, or null.
const TComponentClass* FindClass(std::string_view name);

// Registers T (with T::kClassName) when constructed: one static object in T's source file.
template <class T>
struct TRegisterClass {
    explicit TRegisterClass(std::vector<TPropertyRange> ranges = {})
    {
        RegisterClass({T::kClassName, [](TComponent* owner) -> TComponent* { return new T(owner); },
                       std::move(ranges)});
    }
};

// ---- What a form publishes

using TAnyEvent = std::variant<TNotifyEvent, TCloseQueryEvent, TMouseEvent, TKeyEvent>;

// What a designed form class publishes to its layout: member fields and handlers by name.
struct TPublished {
    struct Field {
        const char* name;
        const char* className;
        std::function<bool(TComponent*)> assign; // false when the component has the wrong class
    };
    struct Method {
        const char* name;
        TAnyEvent event;
    };
    std::vector<Field> fields;
    std::vector<Method> methods;
};

// Publishes the member `field` under `name`; the layout's component of that name fills it.
template <class T>
TPublished::Field Published(const char* name, T*& field)
{
    return {name, T::kClassName, [&field](TComponent* c) {
                field = dynamic_cast<T*>(c);
                return field != nullptr;
            }};
}

// Publishes a handler under `name`, bound to `form`.
template <class F>
TPublished::Method Published(const char* name, F* form, void (F::*method)(TObject*))
{
    return {name, TNotifyEvent([form, method](TObject* s) { (form->*method)(s); })};
}
template <class F>
TPublished::Method Published(const char* name, F* form, void (F::*method)(TObject*, bool&))
{
    return {name, TCloseQueryEvent([form, method](TObject* s, bool& c) { (form->*method)(s, c); })};
}
template <class F>
TPublished::Method Published(const char* name, F* form, void (F::*method)(TObject*, WORD&, TShiftState))
{
    return {name, TKeyEvent([form, method](TObject* s, WORD& k, TShiftState t) { (form->*method)(s, k, t); })};
}

// ---- Stored properties

// A colour: a cl identifier or a number.
std::uint32_t ColorValue(const TValue& value);
// Sets one font property ("Height", "Name", "Color", "Style", "Charset"); false when unknown.
bool SetFontProperty(TFont& font, std::string_view name, const TValue& value);

// What a property setter may ask of the layout being read.
class TLayoutContext {
public:
    virtual ~TLayoutContext() = default;
    // Loads the BITMAP resource named by the value into `bitmap`; throws Exception when missing.
    virtual void LoadPicture(const TValue& value, TBitmap& bitmap) = 0;
    // The published handler named by the value; throws std::invalid_argument when there is none.
    virtual const TAnyEvent& Handler(const TValue& value) = 0;
};

// Binds an event property: the named handler must have the event's signature.
template <class Event>
void BindEvent(Event& slot, const TValue& value, TLayoutContext& context, const char* property)
{
    const TAnyEvent& handler = context.Handler(value);
    const Event* fitting = std::get_if<Event>(&handler);
    if (fitting == nullptr)
        throw std::invalid_argument("handler " + value.AsIdent() + " does not fit " + property);
    slot = *fitting;
}

// A component that a layout can set: it takes stored properties by name.
class TStreamable {
public:
    virtual ~TStreamable() = default;
    // Sets the property `name` ("Font.Height") from `value`; false when there is no such property.
    virtual bool SetProperty(std::string_view name, const TValue& value, TLayoutContext& context) = 0;
    // Called before the first stored property and after the last one.
    virtual void Loading() {}
    virtual void Loaded() {}
};

// Reads `text` (the resource named `resourceName`, for messages) into `form`: its properties, its
// components in stream order, published members and handlers. Throws EReadError naming the line.
void ReadLayout(std::string_view text, const char* resourceName, TForm& form, const TPublished& published);

} // namespace vcl
