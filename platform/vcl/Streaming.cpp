// Building a form from its stored layout: the class registry, the ranges of stored numbers, and
// the loader that makes each object the reader hands it and sets its properties.
#include "Streaming.h"
#include "Controls.h"
#include "Forms.h"

#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace vcl {

namespace {

// Turns a stored layout into a live form. Component classes enter a registry by name, and a loader
// receives objects and properties one at a time from the layout reader. The loader keeps one
// object selected: beginning an object selects it, the properties that follow go to it after a
// range check, and the end of a component selects the form again. When the form itself ends,
// published fields left without a component are refused, then the streamable components and last
// the form are told that loading is over.
std::map<std::string, TComponentClass, std::less<>>& Registry()
{
    // Made on first use, because TRegisterClass objects register during static initialisation,
    // whose order across source files is not fixed.
    static std::map<std::string, TComponentClass, std::less<>> classes;
    return classes;
}

} // namespace

void RegisterClass(TComponentClass componentClass)
{
    // A later registration under the same name replaces the earlier one.
    Registry().insert_or_assign(componentClass.name, std::move(componentClass));
}

const TComponentClass* FindClass(std::string_view name)
{
    // std::less<> lets the string_view be looked up without building a std::string. Map entries do
    // not move, so the pointer returned stays good when more classes register.
    const auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

std::uint32_t ColorValue(const TValue& value)
{
    // The cast keeps the low 32 bits, so a negative number becomes its unsigned pattern: -1 gives
    // 0xFFFFFFFF.
    if (value.kind == TValue::Number)
        return static_cast<std::uint32_t>(value.number);
    return IdentValue<TColor>(value, {{"clBlack", clBlack}, {"clGreen", clGreen}, {"clOlive", clOlive},
                                      {"clRed", clRed}, {"clYellow", clYellow}, {"clWhite", clWhite},
                                      {"clGray", clGray}, {"clSilver", clSilver}, {"clNavy", clNavy},
                                      {"clWindowText", clWindowText}, {"clBtnFace", clBtnFace},
                                      {"clWindow", clWindow}, {"clBtnText", clBtnText}});
}

bool SetFontProperty(TFont& font, std::string_view name, const TValue& value)
{
    // The name comes without its "Font." prefix, while the range table lists the full name; the
    // loader has therefore checked a numeric charset before it is narrowed to eight bits here.
    if (name == "Charset") {
        if (value.kind == TValue::Number)
            font.SetCharset(static_cast<std::uint8_t>(value.AsInt()));
        else
            font.SetCharset(IdentValue<std::uint8_t>(value, {{"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                                             {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
                                                             {"ANSI_CHARSET", std::uint8_t{0}}}));
    } else if (name == "Color")
        font.SetColor(ColorValue(value));
    else if (name == "Height")
        font.SetHeight(value.AsInt());
    else if (name == "Name")
        font.SetName(value.AsString());
    else if (name == "Style")
        font.SetStyle(SetValue<TFontStyles>(value, {{"fsBold", fsBold}, {"fsItalic", fsItalic},
                                                    {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}}));
    else
        return false;
    return true;
}

namespace {

// The numbers a layout may set, by property: positions and sizes within what a window can hold, so
// that no arithmetic on them overflows and no bitmap grows absurd; font heights a face can be made
// at. A class's own ranges come first.
constexpr TPropertyRange kRanges[] = {
    {"Left", -kMaxLayoutExtentPx, kMaxLayoutExtentPx},
    {"Top", -kMaxLayoutExtentPx, kMaxLayoutExtentPx},
    {"Width", 0, kMaxLayoutExtentPx},
    {"Height", 0, kMaxLayoutExtentPx},
    {"ClientWidth", 0, kMaxLayoutExtentPx},
    {"ClientHeight", 0, kMaxLayoutExtentPx},
    {"BorderWidth", 0, kMaxLayoutExtentPx / 2},
    {"Font.Height", -kMaxFontHeightPx, kMaxFontHeightPx},
    {"Font.Charset", 0, 255},
    {"Interval", 0, INT32_MAX},
    {"PixelsPerInch", 1, kMaxLayoutExtentPx},
};

// Throws std::invalid_argument when a number lies outside the first range that names its property.
void CheckRange(const TComponentClass* componentClass, std::string_view property, const TValue& value)
{
    if (value.kind != TValue::Number)
        return; // a non-number is refused by the property itself
    const auto check = [&](const TPropertyRange& r) {
        // False means that this range is for another property and the search goes on; true ends it
        // with the number accepted.
        if (property != r.property)
            return false;
        if (value.number < r.least || value.number > r.most)
            throw std::invalid_argument(std::to_string(value.number) + " is out of range (" + std::to_string(r.least) +
                                        " to " + std::to_string(r.most) + ")");
        return true;
    };
    // The first match decides, so a class can widen a common range as well as narrow it. A Width
    // of 9000 fails the common limit of 8192 but passes for a class whose own range reaches 20000.
    // The form has no class entry and gets the common ranges.
    if (componentClass != nullptr)
        for (const TPropertyRange& r : componentClass->ranges)
            if (check(r))
                return;
    for (const TPropertyRange& r : kRanges)
        if (check(r))
            return;
}

// Makes the form's components as the reader hands them over: the outermost object is the form
// itself, each object inside it a component of a registered class.
class TFormLoader : public TLayoutSink, public TLayoutContext {
public:
    // Both references are kept, so the form and its published members must outlive the loader.
    TFormLoader(TForm& form, const TPublished& published) : FForm(form), FPublished(published) {}

    void BeginObject(const std::string& name, const std::string& className, int depth) override
    {
        // Components sit directly in the form. At a greater depth the selected object is still the
        // enclosing component, which is the one the message names.
        if (depth == 0)
            BeginForm(name, className);
        else if (depth == 1)
            BeginComponent(name, className);
        else
            throw std::invalid_argument(FObjectName + " cannot hold other components");
    }

    void Property(const std::string& name, const TValue& value) override
    {
        try {
            // Checked before the setter runs, so an out-of-range number never reaches the
            // component.
            CheckRange(FClass, name, value);
            if (FTarget->SetProperty(name, value, *this))
                return;
            // Non-visual components keep a place for the designer only.
            if (!dynamic_cast<TControl*>(FComponent) && FComponent != &FForm && (name == "Left" || name == "Top"))
                return;
        } catch (const std::invalid_argument& e) {
            // Setters and range checks know neither the object nor the full property name, so both
            // are put in front of the message here. Exception is turned into the same type,
            // leaving the reader one kind of error to expect from a property.
            throw std::invalid_argument(FObjectName + "." + name + ": " + e.what());
        } catch (const Exception& e) {
            throw std::invalid_argument(FObjectName + "." + name + ": " + e.Message());
        }
        // Outside the try block, so this message does not get the object and property prefix.
        throw std::invalid_argument(std::string(FComponent->ClassName()) + " has no property " + name);
    }

    void EndObject() override
    {
        // A component has ended: what follows belongs to the form again. This also makes the test
        // above tell the form's own end from a component's.
        if (FComponent != &FForm) {
            Select(FForm, FForm, nullptr);
            return;
        }
        // Checked before any Loaded call, so a form with a published pointer left unfilled is
        // refused before its components act on their properties.
        for (const TPublished::Field& field : FPublished.fields)
            if (FBound.count(field.name) == 0)
                throw std::invalid_argument(std::string("the layout has no component ") + field.name + " for " +
                                            FForm.ClassName());
        // Loaded waits until the whole layout is read, because a component may take values from
        // its parent, as a label does with the font. The form comes last and finds its components
        // finished.
        for (TComponent* c : FForm.Components())
            if (auto* s = dynamic_cast<TStreamable*>(c))
                s->Loaded();
        FForm.Loaded();
    }

    void LoadPicture(const TValue& value, TBitmap& bitmap) override
    {
        // A picture's resource name may be stored as a quoted string or as a bare identifier.
        const std::string& name = value.kind == TValue::String ? value.text : value.AsIdent();
        bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), name);
    }

    const TAnyEvent& Handler(const TValue& value) override
    {
        const std::string& name = value.AsIdent();
        // The reference returned points into FPublished; BindEvent copies the handler out of it.
        for (const TPublished::Method& m : FPublished.methods)
            if (name == m.name)
                return m.event;
        throw std::invalid_argument("no handler " + name + " in " + FForm.ClassName());
    }

private:
    void BeginForm(const std::string& name, const std::string& className)
    {
        // A layout fits one form class; its published fields and handlers would not match another.
        if (className != FForm.ClassName())
            throw std::invalid_argument("the layout describes " + className + ", not " + FForm.ClassName());
        FForm.SetName(name);
        // Select copies the name for messages, so it has to follow SetName.
        Select(FForm, FForm, nullptr);
        FForm.Loading();
    }

    void BeginComponent(const std::string& name, const std::string& className)
    {
        const TComponentClass* componentClass = FindClass(className);
        if (componentClass == nullptr)
            throw std::invalid_argument("unknown class " + className);
        // Refused before the component is made, since names are how published fields and
        // FindComponent tell components apart.
        if (FForm.FindComponent(name) != nullptr)
            throw std::invalid_argument("a second component named " + name);

        TComponent* component = componentClass->make(&FForm);
        component->SetName(name);
        if (auto* control = dynamic_cast<TControl*>(component))
            control->SetParent(&FForm);
        Bind(name, component);
        // The reference cast throws std::bad_cast if a registered class is not TStreamable.
        // Loading must come before the first property, so that a label, for one, does not fit its
        // box to half-read values.
        auto& streamable = dynamic_cast<TStreamable&>(*component);
        Select(*component, streamable, componentClass);
        streamable.Loading();
    }

    void Bind(const std::string& name, TComponent* component)
    {
        // The loop goes on after a match, so two fields published under one name are both filled.
        // A component that no field names is simply not bound.
        for (const TPublished::Field& field : FPublished.fields) {
            if (name != field.name)
                continue;
            // assign stores the result of a dynamic_cast, so on a wrong class the form's pointer
            // is null when this throws.
            if (!field.assign(component))
                throw std::invalid_argument(name + " is a " + component->ClassName() + ", but " + FForm.ClassName() +
                                            " expects a " + field.className);
            FBound.insert(name);
        }
    }

    // The object that the properties read next belong to.
    void Select(TComponent& component, TStreamable& target, const TComponentClass* componentClass)
    {
        // FComponent and FTarget are one object seen through two base classes, so they must change
        // together.
        FComponent = &component;
        FTarget = &target;
        FClass = componentClass;
        FObjectName = component.Name();
    }

    TForm& FForm;
    const TPublished& FPublished;
    // Names of the published fields filled so far; EndObject compares the full list with it.
    std::set<std::string> FBound;
    TComponent* FComponent = nullptr;
    TStreamable* FTarget = nullptr;
    // Null while the form is selected, as it is passed in and not made from the registry.
    const TComponentClass* FClass = nullptr;
    std::string FObjectName;
};

} // namespace

void ReadLayout(std::string_view text, const char* resourceName, TForm& form, const TPublished& published)
{
    // The loader lives for this one call; the form keeps what was set.
    TFormLoader loader(form, published);
    ReadLayout(text, resourceName, loader);
}

} // namespace vcl
