// The stored-layout reader: an `object Name: TClass ... end` text that builds a form's components,
// sets their properties and binds members and handlers by name.
#pragma once

#include "Classes.h"
#include "Resources.h"

#include <functional>
#include <map>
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

using TAnyEvent = std::variant<TNotifyEvent, TCloseQueryEvent, TMouseEvent>;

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

// One stored value: a number, an identifier, a string or a set, with the line it stands on.
struct TValue {
    enum Kind { Number, Ident, String, Set } kind = Number;
    long long number = 0;
    std::string text;              // identifier or string (UTF-8)
    std::vector<std::string> items; // set members
    int line = 0;

    // Each returns the value or throws EReadError ("expected a number", ...).
    int AsInt() const;
    bool AsBool() const;
    const std::string& AsString() const;
    const std::string& AsIdent() const;
    const std::vector<std::string>& AsSet() const;
};

// An identifier-to-value table for enumerations and sets.
template <class E>
using TIdentMap = std::initializer_list<std::pair<const char*, E>>;

// The identifier's value from `map`; throws EReadError naming the identifier when it is unknown.
template <class E>
E IdentValue(const TValue& value, TIdentMap<E> map);
// The union of the set's members, each looked up in `map`.
template <class E>
E SetValue(const TValue& value, TIdentMap<E> map);
// A colour: a cl identifier or a number.
std::uint32_t ColorValue(const TValue& value);
// Sets one font property ("Height", "Name", "Color", "Style", "Charset"); false when unknown.
bool SetFontProperty(TFont& font, std::string_view name, const TValue& value);

// What a property setter may ask of the reader.
class TLayoutContext {
public:
    virtual ~TLayoutContext() = default;
    // Loads the BITMAP resource named by the value into `bitmap`; throws EReadError when missing.
    virtual void LoadPicture(const TValue& value, TBitmap& bitmap) = 0;
    // The published handler named by the value; throws EReadError when there is none.
    virtual const TAnyEvent& Handler(const TValue& value) = 0;
};

// Binds an event property: the named handler must have the event's signature.
template <class Event>
void BindEvent(Event& slot, const TValue& value, TLayoutContext& context, const char* property);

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

// Reads `text` (the resource named `resourceName`, for messages) into `form`: properties, components
// in stream order, published members and handlers. Throws EReadError naming the line and the fault.
void ReadLayout(std::string_view text, const char* resourceName, TForm& form, const TPublished& published);

// ---- implementation of the templates

template <class E>
E IdentValue(const TValue& value, TIdentMap<E> map)
{
    const std::string& id = value.AsIdent();
    for (const auto& [name, v] : map)
        if (id == name)
            return v;
    throw std::invalid_argument("unknown value " + id);
}

template <class E>
E SetValue(const TValue& value, TIdentMap<E> map)
{
    E result{};
    for (const std::string& item : value.AsSet()) {
        TValue one;
        one.kind = TValue::Ident;
        one.text = item;
        result = static_cast<E>(result | IdentValue(one, map));
    }
    return result;
}

template <class Event>
void BindEvent(Event& slot, const TValue& value, TLayoutContext& context, const char* property)
{
    const TAnyEvent& handler = context.Handler(value);
    const Event* fitting = std::get_if<Event>(&handler);
    if (fitting == nullptr)
        throw std::invalid_argument("handler " + value.AsIdent() + " does not fit " + property);
    slot = *fitting;
}

} // namespace vcl
