// Reads the stored layout text: tokens, objects and properties, each handed on with its line.
#include "LayoutReader.h"
#include "Exception.h"

#include <cctype>

namespace vcl {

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

namespace {

struct Token {
    enum Kind { End, Ident, Number, String, Symbol } kind = End;
    std::string text;
    long long number = 0;
    int line = 1;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : FText(text) { Advance(); }
    const Token& Peek() const { return FToken; }
    Token Take()
    {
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
        while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
            if (FText[FPos] == '#') {
                ++FPos;
                unsigned long code = 0;
                const std::size_t start = FPos;
                // Checked digit by digit: a long run of digits must not wrap past the limit.
                while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) {
                    code = code * 10 + static_cast<unsigned long>(FText[FPos++] - '0');
                    if (code > 0x10FFFF)
                        Fail("bad character code");
                }
                if (FPos == start)
                    Fail("bad character code");
                AppendUtf8(out, static_cast<char32_t>(code));
                continue;
            }
            ++FPos;
            for (;;) {
                if (FPos >= FText.size() || FText[FPos] == '\n')
                    Fail("string not closed on its line");
                if (FText[FPos] == '\'') {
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
        FToken.line = FLine;
        if (FPos >= FText.size())
            return;
        const char c = FText[FPos];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = FPos;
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

// The grammar: objects of properties and objects, closed by `end`, one outermost object.
class Reader {
public:
    Reader(std::string_view text, TLayoutSink& sink) : FLex(text), FSink(sink) {}

    void Read()
    {
        const Header root = ReadHeader(0);
        ReadBody(root, 0);
        if (FLex.Peek().kind != Token::End)
            Fail(FLex.Peek().line, "text after the end of " + root.name);
        // Whatever the sink finds missing has no line of its own: name the object's.
        Hand(root.line, [&] { FSink.EndObject(); });
    }

private:
    struct Header {
        std::string name;
        int line;
    };

    [[noreturn]] static void Fail(int line, const std::string& what)
    {
        throw EReadError("line " + std::to_string(line) + ": " + what);
    }

    // Runs one call of the sink; a fault it finds stands on `line`.
    template <class Call>
    void Hand(int line, Call call)
    {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            Fail(line, e.what());
        }
    }

    Header ReadHeader(int depth)
    {
        const int line = FLex.Peek().line;
        ExpectWord("object");
        std::string name = ExpectIdent("a component name");
        ExpectSymbol(":");
        const std::string cls = ExpectIdent("a class name");
        Hand(line, [&] { FSink.BeginObject(name, cls, depth); });
        return {std::move(name), line};
    }

    // Properties and inner objects up to the object's `end`, which it takes.
    void ReadBody(const Header& object, int depth)
    {
        while (!AtWord("end")) {
            if (FLex.Peek().kind == Token::End)
                Fail(FLex.Peek().line, "object " + object.name + " is not closed by end");
            if (AtWord("object")) {
                const Header inner = ReadHeader(depth + 1);
                ReadBody(inner, depth + 1);
                Hand(inner.line, [&] { FSink.EndObject(); });
            } else {
                ReadProperty();
            }
        }
        FLex.Take();
    }

    void ReadProperty()
    {
        const int line = FLex.Peek().line;
        const std::string property = ExpectIdent("a property or object");
        ExpectSymbol("=");
        const TValue value = ReadValue();
        Hand(line, [&] { FSink.Property(property, value); });
    }

    TValue ReadValue()
    {
        const Token first = FLex.Take();
        TValue v;
        if (first.kind == Token::Number) {
            v.kind = TValue::Number;
            v.number = first.number;
        } else if (first.kind == Token::Ident) {
            v.kind = TValue::Ident;
            v.text = first.text;
        } else if (first.kind == Token::String) {
            v.kind = TValue::String;
            v.text = first.text;
            while (FLex.Peek().kind == Token::Symbol && FLex.Peek().text == "+") {
                FLex.Take();
                if (FLex.Peek().kind != Token::String)
                    Fail(FLex.Peek().line, "expected a string after '+'");
                v.text += FLex.Take().text;
            }
        } else if (first.kind == Token::Symbol && first.text == "[") {
            v.kind = TValue::Set;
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

    Lexer FLex;
    TLayoutSink& FSink;
};

} // namespace

void ReadLayout(std::string_view text, const char* resourceName, TLayoutSink& sink)
{
    try {
        Reader(text, sink).Read();
    } catch (const EReadError& e) {
        throw EReadError(std::string("Error reading ") + resourceName + ", " + e.Message());
    }
}

} // namespace vcl
