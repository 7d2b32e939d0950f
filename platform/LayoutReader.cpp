// Reads the stored layout text: tokens, objects, properties, and the binding of names to code.
#include "LayoutReader.h"
#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "StdCtrls.h"

#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

namespace vcl {

// Turns layout text into a filled form. The lexer hands out tokens with one token of lookahead,
// and the reader builds objects and values from them, checks number ranges and passes each value
// to its component's SetProperty. The typed accessors of TValue refuse a value of the wrong kind
// with std::invalid_argument, which knows no place in the text; ReadProperty adds line and
// property, and ReadLayout adds the resource name. Created components are bound to the published
// fields, and the Loaded calls come last, once the whole text has been read.
int TValue::AsInt() const
{
    if (kind != Number)
        throw std::invalid_argument("expected a number");
    if (number < INT32_MIN || number > INT32_MAX)
        throw std::invalid_argument("number out of range");
    return static_cast<int>(number);
}

bool TValue::AsBool() const
{
    // True and False reach here as plain names, and the comparison is case-sensitive.
    if (kind == Ident && (text == "True" || text == "False"))
        return text == "True";
    throw std::invalid_argument("expected True or False");
}

const std::string& TValue::AsString() const
{
    if (kind != String)
        throw std::invalid_argument("expected a quoted string");
    return text;
}

const std::string& TValue::AsIdent() const
{
    if (kind != Ident)
        throw std::invalid_argument("expected a name");
    return text;
}

const std::vector<std::string>& TValue::AsSet() const
{
    if (kind != Set)
        throw std::invalid_argument("expected a set in brackets");
    return items;
}

std::uint32_t ColorValue(const TValue& value)
{
    // Does not use AsInt, which would refuse values above INT32_MAX. The cast also accepts the
    // signed spelling of a system colour: -2147483633 becomes 0x8000000F, clBtnFace.
    if (value.kind == TValue::Number)
        return static_cast<std::uint32_t>(value.number);
    return IdentValue<TColor>(value, {{"clBlack", clBlack}, {"clGreen", clGreen}, {"clOlive", clOlive},
                                      {"clRed", clRed}, {"clYellow", clYellow}, {"clWhite", clWhite},
                                      {"clGray", clGray}, {"clSilver", clSilver}, {"clNavy", clNavy},
                                      {"clWindowText", clWindowText}, {"clBtnFace", clBtnFace},
                                      {"clWindow", clWindow}, {"clBtnText", clBtnText}});
}

// False means just that the name is not a font property; a known name with a value of the wrong
// kind throws from the accessor.
bool SetFontProperty(TFont& font, std::string_view name, const TValue& value)
{
    if (name == "Charset") {
        // The cast keeps the low byte. A number read as Font.Charset has already been held to 0 to
        // 255 by kRanges.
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

// One lexical unit with the line it starts on. For a string, text holds the decoded content
// without quotes; number is set for the Number kind alone. A default token means the end of the
// text.
struct Token {
    enum Kind { End, Ident, Number, String, Symbol } kind = End;
    std::string text;
    long long number = 0;
    int line = 1;
};

// Splits the text on demand. The constructor already reads the first token, so bad text can throw
// there. The text is held as a view and must outlive the lexer.
class Lexer {
public:
    explicit Lexer(std::string_view text) : FText(text) { Advance(); }
    const Token& Peek() const { return FToken; }
    Token Take()
    {
        // Copied out first, because Advance overwrites FToken. At the end of the text Take goes on
        // returning End.
        Token t = FToken;
        Advance();
        return t;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw EReadError(Where(FLine) + what); }
    static std::string Where(int line) { return "line " + std::to_string(line) + ": "; }

    void SkipBlanks()
    {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n') {
                ++FLine;
                ++FPos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++FPos;
            } else if (c == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                // Stops at the newline without consuming it, so that the branch above counts the
                // line.
                while (FPos < FText.size() && FText[FPos] != '\n')
                    ++FPos;
            } else {
                break;
            }
        }
    }

    // A string: quoted runs ('it''s') and character codes (#13) written side by side.
    std::string ReadString()
    {
        std::string out;
        // Runs must touch to form one string: 'a'#13#10'b' is a, CR, LF, b. A blank ends the
        // string, and the parts then need a + between them.
        while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
            if (FText[FPos] == '#') {
                ++FPos;
                unsigned long code = 0;
                const std::size_t start = FPos;
                while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])))
                    code = code * 10 + static_cast<unsigned long>(FText[FPos++] - '0');
                // FPos still at start means a # without digits; the upper limit is the last
                // Unicode code point, so four bytes are enough in AppendUtf8.
                if (FPos == start || code > 0x10FFFF)
                    Fail("bad character code");
                AppendUtf8(out, static_cast<char32_t>(code));
                continue;
            }
            ++FPos;
            for (;;) {
                // Refusing a line break inside quotes reports a forgotten quote on its own line
                // rather than far below.
                if (FPos >= FText.size() || FText[FPos] == '\n')
                    Fail("string not closed on its line");
                if (FText[FPos] == '\'') {
                    // Two quotes in a row stand for one and keep the run open; a single one closes
                    // it.
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                        out += '\'';
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                out += FText[FPos++];
            }
        }
        return out;
    }

    // Encodes one code point as one to four bytes. #1087 takes two: 0xC0 | 16 = 0xD0, then 0x80 |
    // 63 = 0xBF.
    static void AppendUtf8(std::string& out, char32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    void Advance()
    {
        SkipBlanks();
        FToken = Token{};
        // Set after the blanks are skipped, so the line is the token's own and not that of the
        // token before it.
        FToken.line = FLine;
        if (FPos >= FText.size())
            return;
        const char c = FText[FPos];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = FPos;
            // Dots belong to a name, so Font.Height arrives as one token. The casts are needed
            // because isalnum is undefined for negative char values.
            while (FPos < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[FPos])) ||
                                           FText[FPos] == '_' || FText[FPos] == '.'))
                ++FPos;
            FToken.kind = Token::Ident;
            FToken.text = std::string(FText.substr(start, FPos - start));
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            const std::size_t start = FPos;
            ++FPos;
            while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])))
                ++FPos;
            FToken.kind = Token::Number;
            FToken.text = std::string(FText.substr(start, FPos - start));
            // Twelve characters, sign included, always fit a long long, so stoll cannot overflow;
            // a lone minus has to be caught because stoll would throw its own exception. AsInt
            // narrows the number further where an int is wanted.
            if (FToken.text == "-" || FPos - start > 12)
                Fail("bad number " + FToken.text);
            FToken.number = std::stoll(FToken.text);
        } else if (c == '\'' || c == '#') {
            FToken.kind = Token::String;
            FToken.text = ReadString();
        } else if (c == ':' || c == '=' || c == '[' || c == ']' || c == ',' || c == '+') {
            FToken.kind = Token::Symbol;
            FToken.text = std::string(1, c);
            ++FPos;
        } else {
            Fail(std::string("unexpected character '") + c + "'");
        }
    }

    std::string_view FText;
    std::size_t FPos = 0;
    int FLine = 1;
    Token FToken;
};

using Factory = std::function<TComponent*(TComponent* owner)>;

// The classes a layout may create inside the form. ReadChild casts the result to TStreamable by
// reference, so a class added here has to derive from both TComponent and TStreamable.
const std::pair<const char*, Factory> kClasses[] = {
    {TImage::kClassName, [](TComponent* o) -> TComponent* { return new TImage(o); }},
    {TLabel::kClassName, [](TComponent* o) -> TComponent* { return new TLabel(o); }},
    {TBitBtn::kClassName, [](TComponent* o) -> TComponent* { return new TBitBtn(o); }},
    {TTimer::kClassName, [](TComponent* o) -> TComponent* { return new TTimer(o); }},
    {TImageList::kClassName, [](TComponent* o) -> TComponent* { return new TImageList(o); }},
};

// The numbers a layout may set, by property (and class, where it differs): positions and sizes
// within what a window can hold, so that no arithmetic on them overflows and no bitmap grows
// absurd; picture-list cells at least one pixel; font heights a face can be made at. The first
// row that names the property wins.
struct TRange {
    const char* className; // null: any class
    const char* property;
    long long least, most;
};
// The TImageList rows have to stay ahead of the general ones: its Width of 0 is refused by the
// first row, whereas 0 passes for other classes. A property without a row is not checked.
constexpr TRange kRanges[] = {
    {TImageList::kClassName, "Width", 1, kMaxLayoutExtentPx},
    {TImageList::kClassName, "Height", 1, kMaxLayoutExtentPx},
    {nullptr, "Left", -kMaxLayoutExtentPx, kMaxLayoutExtentPx},
    {nullptr, "Top", -kMaxLayoutExtentPx, kMaxLayoutExtentPx},
    {nullptr, "Width", 0, kMaxLayoutExtentPx},
    {nullptr, "Height", 0, kMaxLayoutExtentPx},
    {nullptr, "ClientWidth", 0, kMaxLayoutExtentPx},
    {nullptr, "ClientHeight", 0, kMaxLayoutExtentPx},
    {nullptr, "BorderWidth", 0, kMaxLayoutExtentPx / 2},
    {nullptr, "Font.Height", -kMaxFontHeightPx, kMaxFontHeightPx},
    {nullptr, "Font.Charset", 0, 255},
    {nullptr, "Interval", 0, INT32_MAX},
    {nullptr, "PixelsPerInch", 1, kMaxLayoutExtentPx},
};

// Throws std::invalid_argument when a number lies outside the range of its property.
void CheckRange(const TComponent& component, std::string_view property, const TValue& value)
{
    if (value.kind != TValue::Number)
        return; // a non-number is refused by the property itself
    for (const TRange& r : kRanges) {
        // Both tests compare characters. ClassName returns a bare pointer, so without the
        // string_view its comparison would be one of addresses.
        if (property != r.property || (r.className != nullptr && std::string_view(component.ClassName()) != r.className))
            continue;
        if (value.number < r.least || value.number > r.most)
            throw std::invalid_argument(std::to_string(value.number) + " is out of range (" + std::to_string(r.least) +
                                        " to " + std::to_string(r.most) + ")");
        return;
    }
}

// Reads one layout in a single pass and serves as the context through which components ask for
// pictures and handlers. The form and the published table are held by reference and must outlive
// it. A failure throws midway and leaves the form partly filled.
class Reader : public TLayoutContext {
public:
    Reader(std::string_view text, TForm& form, const TPublished& published)
        : FLex(text), FForm(form), FPublished(published)
    {
    }

    void Read()
    {
        // Kept for the check of missing members at the end, when the lexer has long moved on.
        const int line = FLex.Peek().line;
        ExpectWord("object");
        const std::string name = ExpectIdent("a component name");
        ExpectSymbol(":");
        const std::string cls = ExpectIdent("a class name");
        if (cls != FForm.ClassName())
            Fail(line, "the layout describes " + cls + ", not " + FForm.ClassName());
        FForm.SetName(name);
        // Comes before the first property, and the matching Loaded after the last, so the form can
        // tell loading from later changes.
        FForm.Loading();
        while (!AtWord("end")) {
            // Without this test an unclosed object would be reported as a missing property name.
            // Since end and object are matched first, neither can name a property.
            if (FLex.Peek().kind == Token::End)
                Fail(FLex.Peek().line, "object " + name + " is not closed by end");
            if (AtWord("object"))
                ReadChild();
            else
                ReadProperty(FForm, FForm, name);
        }
        FLex.Take();
        // Token::End is the end of the text, not the word end that was just taken.
        if (FLex.Peek().kind != Token::End)
            Fail(FLex.Peek().line, "text after the end of " + name);
        // A missing member has no line of its own: name the object that should hold it.
        for (const TPublished::Field& field : FPublished.fields)
            if (FBound.count(field.name) == 0)
                Fail(line, std::string("the layout has no component ") + field.name + " for " + FForm.ClassName());
        // Runs after all components exist and are bound, so that a Loaded may rely on the others.
        // The children come before the form.
        for (TComponent* c : FForm.Components())
            if (auto* s = dynamic_cast<TStreamable*>(c))
                s->Loaded();
        FForm.Loaded();
    }

    void LoadPicture(const TValue& value, TBitmap& bitmap) override
    {
        // The resource name may be quoted or bare; AsIdent refuses the other kinds.
        const std::string& name = value.kind == TValue::String ? value.text : value.AsIdent();
        bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), name);
    }

    const TAnyEvent& Handler(const TValue& value) override
    {
        // The match is by exact name. The reference returned points into the published table, so
        // it is valid as long as that is.
        const std::string& name = value.AsIdent();
        for (const TPublished::Method& m : FPublished.methods)
            if (name == m.name)
                return m.event;
        // Not an EReadError, because the line is known to ReadProperty, which catches this and
        // adds it.
        throw std::invalid_argument("no handler " + name + " in " + FForm.ClassName());
    }

private:
    [[noreturn]] static void Fail(int line, const std::string& what)
    {
        throw EReadError("line " + std::to_string(line) + ": " + what);
    }

    bool AtWord(const char* word) const
    {
        return FLex.Peek().kind == Token::Ident && FLex.Peek().text == word;
    }
    void ExpectWord(const char* word)
    {
        if (!AtWord(word))
            Fail(FLex.Peek().line, std::string("expected ") + word);
        FLex.Take();
    }
    std::string ExpectIdent(const char* what)
    {
        if (FLex.Peek().kind != Token::Ident)
            Fail(FLex.Peek().line, std::string("expected ") + what);
        return FLex.Take().text;
    }
    void ExpectSymbol(const char* symbol)
    {
        if (FLex.Peek().kind != Token::Symbol || FLex.Peek().text != symbol)
            Fail(FLex.Peek().line, std::string("expected '") + symbol + "'");
        FLex.Take();
    }

    // The first token decides the kind of value. Nothing is checked against the property yet.
    TValue ReadValue()
    {
        const Token first = FLex.Take();
        TValue v;
        v.line = first.line;
        if (first.kind == Token::Number) {
            v.kind = TValue::Number;
            v.number = first.number;
        } else if (first.kind == Token::Ident) {
            v.kind = TValue::Ident;
            v.text = first.text;
        } else if (first.kind == Token::String) {
            v.kind = TValue::String;
            v.text = first.text;
            // Joins the parts of a long string, which may stand on separate lines: 'ab' + 'cd'
            // gives abcd.
            while (FLex.Peek().kind == Token::Symbol && FLex.Peek().text == "+") {
                FLex.Take();
                if (FLex.Peek().kind != Token::String)
                    Fail(FLex.Peek().line, "expected a string after '+'");
                v.text += FLex.Take().text;
            }
        } else if (first.kind == Token::Symbol && first.text == "[") {
            v.kind = TValue::Set;
            // [] gives an empty set. A comma is demanded from the second member on, and [a,] fails
            // because a name must follow it. Running out of text fails in one of the Expect calls,
            // so the loop ends.
            while (!(FLex.Peek().kind == Token::Symbol && FLex.Peek().text == "]")) {
                if (!v.items.empty())
                    ExpectSymbol(",");
                v.items.push_back(ExpectIdent("a set member"));
            }
            FLex.Take();
        } else {
            Fail(first.line, "expected a value");
        }
        return v;
    }

    // Both references name the same object: the component gives the class name for range and
    // error, the target takes the value. The owner is its name in messages.
    void ReadProperty(TComponent& component, TStreamable& target, const std::string& owner)
    {
        // Taken before the value is read, since a value can run over several lines.
        const int line = FLex.Peek().line;
        const std::string property = ExpectIdent("a property or object");
        ExpectSymbol("=");
        const TValue value = ReadValue();
        try {
            // Has to precede SetProperty, which would otherwise already have acted on the number,
            // for instance by sizing a bitmap.
            CheckRange(component, property, value);
            if (target.SetProperty(property, value, *this))
                return;
            // Non-visual components keep a place for the designer only.
            if (!dynamic_cast<TControl*>(&component) && &component != &FForm &&
                (property == "Left" || property == "Top"))
                return;
        } catch (const std::invalid_argument& e) {
            Fail(line, owner + "." + property + ": " + e.what());
        } catch (const Exception& e) {
            Fail(line, owner + "." + property + ": " + e.Message());
        }
        // Reached when SetProperty returned false and the name is not one of the two tolerated
        // positions.
        Fail(line, std::string(component.ClassName()) + " has no property " + property);
    }

    void ReadChild()
    {
        // Takes the word object, which Read has already recognised.
        const int line = FLex.Take().line;
        const std::string name = ExpectIdent("a component name");
        ExpectSymbol(":");
        const std::string cls = ExpectIdent("a class name");
        // Stays null for an unknown class. Otherwise it points into the static table, so it
        // remains valid after the loop.
        const Factory* factory = nullptr;
        for (const auto& [className, make] : kClasses)
            if (cls == className)
                factory = &make;
        if (factory == nullptr)
            Fail(line, "unknown class " + cls);
        // Tested before the component is created, so a duplicate name leaves nothing behind to
        // undo.
        if (FForm.FindComponent(name) != nullptr)
            Fail(line, "a second component named " + name);

        // The form is passed as owner, and nothing here deletes the component, not even when a
        // later step throws.
        TComponent* component = (*factory)(&FForm);
        component->SetName(name);
        // Controls alone are given a parent; a TImageList is no control and has just its owner.
        if (auto* control = dynamic_cast<TControl*>(component))
            control->SetParent(&FForm);
        // Bound before the properties are read, so the form's member is already set while they are
        // applied.
        Bind(line, name, component);
        auto& streamable = dynamic_cast<TStreamable&>(*component);
        streamable.Loading();
        while (!AtWord("end")) {
            if (FLex.Peek().kind == Token::End)
                Fail(FLex.Peek().line, "object " + name + " is not closed by end");
            // Nesting is one level deep: the form holds components, and they hold none.
            if (AtWord("object"))
                Fail(FLex.Peek().line, name + " cannot hold other components");
            ReadProperty(*component, streamable, name);
        }
        FLex.Take();
    }

    void Bind(int line, const std::string& name, TComponent* component)
    {
        for (const TPublished::Field& field : FPublished.fields) {
            if (name != field.name)
                continue;
            // The assign call returns false when the component is not of the member's class, which
            // stops a wrong pointer from reaching the form.
            if (!field.assign(component))
                Fail(line, name + " is a " + component->ClassName() + ", but " + FForm.ClassName() +
                               " expects a " + field.className);
            // Read compares this set with the published fields afterwards. A component without a
            // matching field is allowed and is simply not bound.
            FBound.insert(name);
        }
    }

    Lexer FLex;
    TForm& FForm;
    const TPublished& FPublished;
    std::set<std::string> FBound;
};

} // namespace

void ReadLayout(std::string_view text, const char* resourceName, TForm& form, const TPublished& published)
{
    try {
        // The construction is inside the try as well, because the lexer reads its first token
        // there and may already fail.
        Reader(text, form, published).Read();
    } catch (const EReadError& e) {
        throw EReadError(std::string("Error reading ") + resourceName + ", " + e.Message());
    }
}

} // namespace vcl
