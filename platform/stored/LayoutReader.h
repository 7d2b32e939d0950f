// The stored-layout reader: an `object Name: TClass ... end` text read into objects and their
// properties, handed in the order they stand to whoever builds from them. It knows no class.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

// One stored value: a number, an identifier, a string or a set.
struct TValue {
    enum Kind { Number, Ident, String, Set } kind = Number;
    long long number = 0;
    std::string text;               // identifier or string (UTF-8)
    std::vector<std::string> items; // set members

    // Each returns the value or throws std::invalid_argument ("expected a number", ...).
    int AsInt() const;
    bool AsBool() const;
    const std::string& AsString() const;
    const std::string& AsIdent() const;
    const std::vector<std::string>& AsSet() const;
};

// An identifier-to-value table for enumerations and sets.
template <class E>
using TIdentMap = std::initializer_list<std::pair<const char*, E>>;

// The identifier's value from `map`; throws std::invalid_argument naming the identifier when unknown.
template <class E>
E IdentValue(const TValue& value, TIdentMap<E> map)
{
    const std::string& id = value.AsIdent();
    for (const auto& [name, v] : map)
        if (id == name)
            return v;
    throw std::invalid_argument("unknown value " + id);
}

// The union of the set's members, each looked up in `map`.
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

// What the reader hands each object and property to, as it reads them. A call that refuses what it
// is given throws std::invalid_argument with the fault; the reader adds the line it stands on.
class TLayoutSink {
public:
    virtual ~TLayoutSink() = default;
    // `object Name: TClass`; `depth` counts the objects it stands in (0: the outermost).
    virtual void BeginObject(const std::string& name, const std::string& className, int depth) = 0;
    // `Name = value`: a property of the innermost object not yet ended.
    virtual void Property(const std::string& name, const TValue& value) = 0;
    // The innermost object is complete; for the outermost, nothing follows in the text.
    virtual void EndObject() = 0;
};

// Reads `text` (the resource named `resourceName`, for messages) into `sink`. Throws EReadError
// "Error reading <name>, line <n>: <fault>" for a fault of the text or one the sink refused.
void ReadLayout(std::string_view text, const char* resourceName, TLayoutSink& sink);

} // namespace vcl
