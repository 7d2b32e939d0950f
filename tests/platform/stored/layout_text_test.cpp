// The layout reader alone, with no class behind it: what it hands on, in which order, and the
// faults of the text it refuses with their lines.
#include "Exception.h"
#include "LayoutReader.h"
#include "case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vcl;
using Events = std::vector<std::string>;

// Writes down each call as a line; refuses whatever `refuse` names.
class TRecordingSink : public TLayoutSink {
public:
    // With no argument nothing is refused, and the sink only records.
    explicit TRecordingSink(std::string refuse = {}) : FRefuse(std::move(refuse)) {}
    Events events;

    void BeginObject(const std::string& name, const std::string& className, int depth) override
    {
        Note("object " + name + ": " + className + " at depth " + std::to_string(depth));
    }
    void Property(const std::string& name, const TValue& value) override { Note(name + " = " + Show(value)); }
    void EndObject() override { Note("end"); }

private:
    // Strings are quoted and names are not, so an expected event tells Caption = 'a' from Caption
    // = a and pins the kind of the value as well as its text.
    static std::string Show(const TValue& v)
    {
        switch (v.kind) {
        case TValue::Number:
            return std::to_string(v.number);
        case TValue::Ident:
            return v.text;
        case TValue::String:
            return "'" + v.text + "'";
        case TValue::Set: {
            // The bracket alone has size 1, so the comma is added only from the second item on,
            // and an empty set shows as [].
            std::string s = "[";
            for (const std::string& item : v.items)
                s += (s.size() > 1 ? "," : "") + item;
            return s + "]";
        }
        }
        return {};
    }
    void Note(const std::string& event)
    {
        // The match is by prefix on the finished line: "Top" refuses "Top = 7", and "end" refuses
        // the first end that comes. The throw comes before the push, so a refused event is not
        // recorded. ReadLayout is expected to turn this plain exception into an EReadError that
        // carries a line number.
        if (!FRefuse.empty() && event.starts_with(FRefuse))
            throw std::invalid_argument("refused " + FRefuse);
        events.push_back(event);
    }
    std::string FRefuse;
};

TEST(LayoutText, IsHandedOnInTheOrderItStands)
{
    // Covers in one text what the reader must undo or skip: a comment, a doubled quote that means
    // one, and character codes (decimal Unicode numbers) joined to strings by plus signs. Visible
    // stands after a nested object, so it shows that the reader returns to the outer one.
    const char* text = "object Form1: TForm1\n"
                       "  Left = -12 // a comment\n"
                       "  object Label1: TLabel\n"
                       "    Caption = 'it''s ' + #1042#1091#1089#1082 + '!'\n"
                       "    Font.Style = [fsBold, fsItalic]\n"
                       "    object Inner: TImage\n"
                       "      Empty = []\n"
                       "    end\n"
                       "  end\n"
                       "  Visible = True\n"
                       "end\n";
    TRecordingSink sink;
    ReadLayout(text, "TEST", sink);
    // The two ends in a row close Inner and then Label1; the last closes Form1. Depth counts from
    // 0 at the outermost object.
    EXPECT_EQ(sink.events, (Events{"object Form1: TForm1 at depth 0", "Left = -12", "object Label1: TLabel at depth 1",
                                   "Caption = 'it's Вуск!'", "Font.Style = [fsBold,fsItalic]",
                                   "object Inner: TImage at depth 2", "Empty = []", "end", "end", "Visible = True",
                                   "end"}));
}

// One faulty text and the complaint it must raise. The message leaves out the "Error reading TEST,
// " prefix, which the test adds.
struct TextCase {
    const char* fault;
    const char* text;
    const char* refuse; // what the sink refuses, or ""
    const char* message;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.fault;
}

class BrokenText : public testing::TestWithParam<TextCase> {};

// Only an EReadError is caught. Text that is accepted fails through ADD_FAILURE, and an exception
// of another type escapes and fails the test too, so a sink's own exception must not come through
// unwrapped.
TEST_P(BrokenText, IsRefusedWithTheLineAndTheFault)
{
    const TextCase& c = GetParam();
    TRecordingSink sink(c.refuse);
    try {
        ReadLayout(c.text, "TEST", sink);
        ADD_FAILURE() << "the text was accepted";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), std::string("Error reading TEST, ") + c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenText,
    testing::Values(
        TextCase{"empty", "", "", "line 1: expected object"},
        TextCase{"no class", "object Form1\nend", "", "line 2: expected ':'"},
        TextCase{"no end", "object Form1: TForm1\n  Left = 1\n", "", "line 3: object Form1 is not closed by end"},
        TextCase{"inner object not closed", "object F: T\n  object A: B\n", "", "line 3: object A is not closed by end"},
        TextCase{"text after the end", "object F: T\nend\nend", "", "line 3: text after the end of F"},
        TextCase{"no equals sign", "object F: T\n  Left 1\nend", "", "line 2: expected '='"},
        TextCase{"no value", "object F: T\n  Left = ]\nend", "", "line 2: expected a value"},
        TextCase{"unterminated string", "object F: T\n  Caption = 'words\nend", "", "line 2: string not closed on its line"},
        TextCase{"plus without a string", "object F: T\n  Caption = 'a' + 1\nend", "",
                 "line 2: expected a string after '+'"},
        TextCase{"set member not a name", "object F: T\n  Style = [1]\nend", "", "line 2: expected a set member"},
        TextCase{"number too long", "object F: T\n  Left = 1234567890123\nend", "", "line 2: bad number 1234567890123"},
        TextCase{"a lone minus", "object F: T\n  Left = -\nend", "", "line 2: bad number -"},
        TextCase{"unexpected character", "object F: T\n  Left = 1;\nend", "", "line 2: unexpected character ';'"},
        TextCase{"character code without digits", "object F: T\n  Caption = #\nend", "", "line 2: bad character code"},
        TextCase{"character code past Unicode", "object F: T\n  Caption = #1114112\nend", "",
                 "line 2: bad character code"},
        // Twenty digits: the code wraps a 64-bit accumulator to a small, valid-looking value.
        TextCase{"character code that wraps", "object F: T\n  Caption = #18446744073709551681\nend", "",
                 "line 2: bad character code"},
        // What the sink refuses stands on the line of the object or property it was handed.
        TextCase{"object refused", "object F: T\n  Left = 1\n  object A: B\n  end\nend", "object A",
                 "line 3: refused object A"},
        TextCase{"property refused", "object F: T\n  object A: B\n    Top =\n      7\n  end\nend", "Top",
                 "line 3: refused Top"},
        TextCase{"end of the outer object refused", "object F: T\n  Left = 1\nend", "end", "line 1: refused end"}),
    cases::CaseName<TextCase>);

} // namespace
