// A form built from its layout: the real TFORM1 read through the linked resource table, and layouts
// whose classes, properties, values or members do not fit, each refused naming the line and the fault.
#include "layout_form.h"
#include "offscreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vcl;
using platform_tests::TLayoutForm;

// Each test gets its own form, read from the real layout, so whatever one test changes is gone
// before the next. The tests compare the form with tables of expected values, and since the form's
// handlers note their names in Calls, a test can tell which handler an event reached.
class RealLayout : public testing::Test {
protected:
    // Runs once, before the suite's first test, so the application is up by the time SetUp builds
    // a form.
    static void SetUpTestSuite() { support::StartApplication(); }
    // With false the client width stays at the stored 912. The painting tests build the form with
    // the default argument and get 940, so width figures must not be carried from one file to the
    // other.
    void SetUp() override { form = std::make_unique<TLayoutForm>(false); }
    // Looks a component up by name and checks its type at run time. A component of another class
    // gives null just as a null lookup does, so the tests assert on the result before using it.
    template <class T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(form->FindComponent(name));
    }
    std::unique_ptr<TLayoutForm> form;
};

TEST_F(RealLayout, TheWindowTakesItsStoredProperties)
{
    EXPECT_EQ(form->Name(), "Form1");
    EXPECT_EQ(form->Caption(), "Z O D I");
    EXPECT_EQ(form->Left(), 243);
    EXPECT_EQ(form->Top(), 266);
    // Border icons are a set of bits, so 0 is the empty set.
    EXPECT_EQ(form->BorderIcons(), 0u);
    EXPECT_EQ(form->BorderStyle(), bsDialog);
    EXPECT_EQ(form->BorderWidth(), 2);
    EXPECT_EQ(form->ClientWidth(), 912);
    EXPECT_EQ(form->ClientHeight(), 465);
    EXPECT_EQ(form->Color(), clGreen);
    EXPECT_EQ(form->Font()->Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(form->Font()->Color(), clWindowText);
    // A negative height counts the character without its leading, as fonts do on Windows. By
    // Height = -Size * 96 / 72, a height of -11 is 8 points at 96 pixels per inch.
    EXPECT_EQ(form->Font()->Height(), -11);
    EXPECT_EQ(form->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(form->Font()->Style(), 0u);
    EXPECT_FALSE(form->OldCreateOrder());
    EXPECT_EQ(form->Position(), poDesktopCenter);
    EXPECT_TRUE(form->KeyPreview());
    EXPECT_TRUE(form->OnKeyDown != nullptr);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->PixelsPerInch(), 96);
    EXPECT_EQ(form->TextHeight(), 13);
    // Reading the layout neither shows the window nor runs a handler.
    EXPECT_FALSE(form->Showing());
    // The handlers were bound during the read, so one that had run would have left its name here.
    EXPECT_TRUE(form->Calls.empty());
}

// Three views of the form must agree: the component list, the control list and the published
// members.
TEST_F(RealLayout, BuildsTheThirteenComponentsInStreamOrderAndFillsTheMembers)
{
    // Name and class of each component in stream order. This order fixes the painting order below,
    // so a component moved in the layout must be moved here too.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Image1", "TImage"},     {"Label1", "TLabel"},        {"Label2", "TLabel"}, {"Image2", "TImage"},
        {"Image3", "TImage"},     {"Label3", "TLabel"},        {"Label4", "TLabel"}, {"Label5", "TLabel"},
        {"BitBtnExit", "TBitBtn"}, {"BitBtnNewGame", "TBitBtn"}, {"Timer1", "TTimer"}, {"ImageList1", "TImageList"},
        {"Timer2", "TTimer"}};
    std::vector<std::pair<std::string, std::string>> built;
    for (TComponent* c : form->Components())
        built.emplace_back(c->Name(), c->ClassName());
    // Comparing whole vectors checks count, order, names and classes at once.
    EXPECT_EQ(built, expected);

    // Painting order is creation order; the non-visual components take no place in it.
    std::vector<std::string> painted;
    for (TControl* c : form->Controls())
        painted.push_back(c->Name());
    // Thirteen components less Timer1, ImageList1 and Timer2 leave these ten.
    EXPECT_EQ(painted, (std::vector<std::string>{"Image1", "Label1", "Label2", "Image2", "Image3", "Label3",
                                                 "Label4", "Label5", "BitBtnExit", "BitBtnNewGame"}));

    // Listed in a different order from the stream, which does no harm because the members are
    // looked up by name. The pointers are converted to TComponent* so that one loop can compare
    // them.
    const std::pair<const char*, TComponent*> members[] = {
        {"Image1", form->Image1}, {"Timer1", form->Timer1}, {"Label1", form->Label1},
        {"Label2", form->Label2}, {"Image2", form->Image2}, {"ImageList1", form->ImageList1},
        {"Timer2", form->Timer2}, {"Image3", form->Image3}, {"Label3", form->Label3},
        {"Label4", form->Label4}, {"Label5", form->Label5}, {"BitBtnExit", form->BitBtnExit},
        {"BitBtnNewGame", form->BitBtnNewGame}};
    for (const auto& [name, member] : members) {
        // Checked apart from the comparison below, since a null member would equal a null lookup
        // and pass there.
        EXPECT_NE(member, nullptr) << name;
        EXPECT_EQ(member, form->FindComponent(name)) << name;
    }
}

// Expected place of one control, in the coordinates inside the border, so 0, 0 is the first point
// past BorderWidth.
struct GeometryCase {
    const char* name;
    int left, top;
    int width, height; // -1: fitted to the text by AutoSize, so it depends on the face
};

TEST_F(RealLayout, ControlsStandWhereTheLayoutPutsThem)
{
    // Image3 starts at 765, exactly where Image1 ends. At 468 high it is taller than the inner
    // height of 461: only the docked Image1 is fitted to the window, while Image3 keeps its stored
    // size.
    const GeometryCase cases[] = {
        // Docked left: the full inner height (client 465 less BorderWidth 2 twice), its picture's width.
        {"Image1", 0, 0, 765, 461},
        {"Label1", 72, 0, -1, -1},
        {"Label2", 24, 336, -1, -1},
        {"Image2", 280, 72, 145, 201},
        {"Image3", 765, 0, 170, 468},
        {"Label3", 770, 32, -1, -1},
        {"Label4", 763, 89, 146, -1}, // wraps: keeps its width, grows downward
        {"Label5", 772, 424, 153, 33},
        {"BitBtnExit", 184, 408, 75, 25},
        {"BitBtnNewGame", 528, 408, 75, 25},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up as TControl because the table mixes images, labels and buttons, and position
        // and size belong to that common base.
        auto* control = Find<TControl>(c.name);
        // Leaves the test on null, so the reads below have an object to work on.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Left(), c.left);
        EXPECT_EQ(control->Top(), c.top);
        // For a fitted size the test asks just for a positive number, which still catches a label
        // that was never measured.
        if (c.width >= 0)
            EXPECT_EQ(control->Width(), c.width);
        else
            EXPECT_GT(control->Width(), 0);
        if (c.height >= 0)
            EXPECT_EQ(control->Height(), c.height);
        else
            EXPECT_GT(control->Height(), 0);
    }
}

// Expected state of one label. What the five labels share, such as transparency and bold type, is
// checked in the loop and has no column here.
struct LabelCase {
    const char* name;
    const char* caption;
    TAlignment alignment;
    TTextLayout layout;
    bool autoSize, wordWrap, visible;
    std::uint8_t charset;
    TColor color;
    int height;
    const char* fontName;
};

// Label1 and Label2 are hidden in the layout, yet their text and fonts must be read like those of
// the visible labels.
TEST_F(RealLayout, LabelsKeepTheirCaptionsExactlyAndTheirOwnFonts)
{
    const LabelCase cases[] = {
        {"Label1", "ПОЗДРАВЛЯЕМ  !!!", taLeftJustify, tlTop, true, false, false, RUSSIAN_CHARSET, clYellow, -64,
         "Microsoft Sans Serif"},
        {"Label2", "ТЫ - НАСТОЯЩИЙ ПАСТУХ !!!", taLeftJustify, tlTop, true, false, false, RUSSIAN_CHARSET,
         clYellow, -48, "Microsoft Sans Serif"},
        {"Label3", "ПРАВИЛА ИГРЫ", taCenter, tlCenter, true, false, true, RUSSIAN_CHARSET, clRed, -16, "Arial"},
        {"Label4",
         "Белые овцы ходят только вправо, а чёрные – только влево. Ходить можно на соседнее свободное место "
         "или прыжком через одну овцу. Цель игры – перевести белых овец направо, а чёрных налево. ",
         taLeftJustify, tlTop, true, true, true, RUSSIAN_CHARSET, clWhite, -15, "Comic Sans MS"},
        {"Label5", "Автор: команда Vusk, Минск, 2026", taCenter, tlCenter, false, true, true, DEFAULT_CHARSET,
         clWhite, -11, "MS Sans Serif"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* label = Find<TLabel>(c.name);
        ASSERT_NE(label, nullptr);
        // The text must match to the last space: Label1 has two spaces before its exclamation
        // marks and Label4 ends in one, and neither may be trimmed or folded.
        EXPECT_EQ(label->Caption(), c.caption);
        EXPECT_EQ(label->Alignment(), c.alignment);
        EXPECT_EQ(label->Layout(), c.layout);
        EXPECT_EQ(label->AutoSize(), c.autoSize);
        EXPECT_EQ(label->WordWrap(), c.wordWrap);
        EXPECT_EQ(label->Visible(), c.visible);
        EXPECT_TRUE(label->Transparent());
        // A label that followed its parent would show the window's font. Label5 has the same face
        // and height as the window, so its colour and bold style are what set it apart.
        EXPECT_FALSE(label->ParentFont());
        EXPECT_EQ(label->Font()->Charset(), c.charset);
        EXPECT_EQ(label->Font()->Color(), c.color);
        EXPECT_EQ(label->Font()->Height(), c.height);
        EXPECT_EQ(label->Font()->Name(), c.fontName);
        // Equality with the bare flag also rules out further styles such as italic.
        EXPECT_EQ(label->Font()->Style(), fsBold);
    }
    // The wrapped rules text needs several lines in its 146 pixels.
    EXPECT_GT(form->Label4->Lines().size(), 3u);
}

// Expected flags of one picture control together with the size of its picture, which need not be
// the size of the control.
struct ImageCase {
    const char* name;
    TAlign align;
    bool autoSize, center, stretch, transparent, visible, incremental;
    int pictureWidth, pictureHeight;
};

TEST_F(RealLayout, PictureControlsCarryTheirPicturesAndFlags)
{
    // Image1 is docked, so its 466-row picture stands in a control 461 high. Image3 has neither
    // AutoSize nor Stretch, so its 176 columns meet a control 170 wide and are cut, not squeezed.
    // Image2 is 145 by 201 in both tables.
    const ImageCase cases[] = {
        {"Image1", alLeft, true, false, false, false, true, true, 765, 466},
        {"Image2", alNone, true, true, true, true, false, true, 145, 201},
        {"Image3", alNone, false, false, false, false, true, false, 176, 466},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* image = Find<TImage>(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Align(), c.align);
        EXPECT_EQ(image->AutoSize(), c.autoSize);
        EXPECT_EQ(image->Center(), c.center);
        EXPECT_EQ(image->Stretch(), c.stretch);
        EXPECT_EQ(image->Transparent(), c.transparent);
        EXPECT_EQ(image->Visible(), c.visible);
        EXPECT_EQ(image->IncrementalDisplay(), c.incremental);
        // The size of the loaded picture, which shows that the resource was read and not just the
        // control's bounds.
        EXPECT_EQ(image->Picture()->Width(), c.pictureWidth);
        EXPECT_EQ(image->Picture()->Height(), c.pictureHeight);
    }
    // The shepherd's white ground is its key colour.
    EXPECT_EQ(form->Image2->Picture()->Bitmap()->Pixel(0, 200), clWhite);
}

// The handlers are called directly, so the test waits for no interval and needs no message loop.
TEST_F(RealLayout, TimersAreStoppedWithTheirIntervalsAndBoundHandlers)
{
    const struct {
        const char* name;
        unsigned interval;
        const char* handler;
    } cases[] = {{"Timer1", 500, "Timer1Timer"}, {"Timer2", 100, "Timer2Timer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* timer = Find<TTimer>(c.name);
        ASSERT_NE(timer, nullptr);
        // A timer enabled by the layout could start ticking before the program asks for it.
        EXPECT_FALSE(timer->Enabled());
        EXPECT_EQ(timer->Interval(), c.interval);
        // An unbound event ends the test here, ahead of the call below.
        ASSERT_TRUE(timer->OnTimer);
        // Drops the name left by the previous timer, so the comparison sees this call alone.
        form->Calls.clear();
        timer->OnTimer(timer);
        // The list must hold exactly one name, which shows that the right handler ran, ran once,
        // and that no other was bound in its place.
        EXPECT_EQ(form->Calls, std::vector<std::string>{c.handler});
    }
}

// The list cuts one wide picture into cells; each cell read back is compared with its own part of
// the strip.
TEST_F(RealLayout, ImageListHoldsThreeCellPicturesFromTheStrip)
{
    TImageList* list = form->ImageList1;
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Width(), 106);
    EXPECT_EQ(list->Height(), 120);
    EXPECT_EQ(list->AllocBy(), 2);
    EXPECT_EQ(list->DrawingStyle(), dsTransparent);

    // The same strip loaded straight from the program's resources serves as the reference,
    // independent of the layout reader.
    TBitmap strip;
    strip.LoadFromResourceName(GetModuleHandleA(nullptr), "CELLS");
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        TBitmap cell;
        // Copies picture number index into cell, which starts out as a new bitmap on each round.
        list->GetBitmap(index, &cell);
        // The size is asserted first because the sampling below reads up to column 105 and row
        // 119.
        ASSERT_EQ(cell.Width(), 106);
        ASSERT_EQ(cell.Height(), 120);
        // Differences are counted and reported once, so a wrong cell gives one failure and not one
        // for each sample.
        int differing = 0;
        // Steps of 7 and 5 give 18 rows by 22 columns, 396 samples a cell. Cell 2 starts at strip
        // column 106 * 2 = 212.
        for (int y = 0; y < 120; y += 7)
            for (int x = 0; x < 106; x += 5)
                differing += cell.Pixel(x, y) != strip.Pixel(106 * index + x, y);
        EXPECT_EQ(differing, 0);
    }
}

// Besides the stored properties this checks what a click does: it runs the bound handler and hands
// the button's modal result to the form.
TEST_F(RealLayout, ButtonsTakeKindCaptionTabOrderAndHandlers)
{
    // Kind and result belong together: bkIgnore gives mrIgnore, bkRetry gives mrRetry. The caption
    // can differ from the usual one for the kind, as "< Exit" does.
    const struct {
        const char* name;
        TBitBtnKind kind;
        const char* caption;
        TModalResult result;
        int tabOrder;
        const char* handler;
    } cases[] = {{"BitBtnExit", bkIgnore, "< Exit", mrIgnore, 0, "BitBtnExitClick"},
                 {"BitBtnNewGame", bkRetry, "&Retry", mrRetry, 1, "BitBtnNewGameClick"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = Find<TBitBtn>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Kind(), c.kind);
        EXPECT_EQ(button->Caption(), c.caption);
        EXPECT_EQ(button->ModalResult(), c.result);
        EXPECT_EQ(button->TabOrder(), c.tabOrder);
        EXPECT_FALSE(button->Cancel());
        // The kind's glyph with its greyed twin.
        EXPECT_EQ(button->Glyph()->Width(), 36);
        // 36 by 18 is two square pictures of 18 pixels side by side.
        EXPECT_EQ(button->Glyph()->Height(), 18);
        // The window's font.
        EXPECT_EQ(button->Font()->Name(), "MS Sans Serif");
        // Unlike the labels, the buttons show the same face, height and colour as the window.
        EXPECT_EQ(button->Font()->Height(), -11);
        EXPECT_EQ(button->Font()->Color(), clWindowText);

        form->Calls.clear();
        // Resets the form's result, so that a value left by the first button cannot be mistaken
        // for the work of the second.
        form->SetModalResult(mrNone);
        button->Click();
        EXPECT_EQ(form->Calls, std::vector<std::string>{c.handler});
        // Click must do both: call the handler and pass the result on to the form that holds the
        // button.
        EXPECT_EQ(form->ModalResult(), c.result);
    }
}

// Calls the window's events by hand, in the order a window would raise them, without showing it.
TEST_F(RealLayout, WindowEventsAreBoundToTheirHandlers)
{
    ASSERT_TRUE(form->OnCreate);
    ASSERT_TRUE(form->OnShow);
    ASSERT_TRUE(form->OnCloseQuery);
    form->OnCreate(form.get());
    form->OnShow(form.get());
    // The query takes its answer by reference, so it needs a variable; the test looks just at
    // which handler ran.
    bool canClose = true;
    form->OnCloseQuery(form.get(), canClose);
    EXPECT_EQ(form->Calls, (std::vector<std::string>{"FormCreate", "FormShow", "FormCloseQuery"}));
}

// ---- Broken layouts

class TTestForm : public TForm {
public:
    // The three members stay null until Read fills them, so a test can tell whether the reader
    // reached them.
    TImage* Picture = nullptr;
    TLabel* Text = nullptr;
    TTimer* Tick = nullptr;
    TTestForm() : TForm(nullptr) {}
    // The reader compares this name with the class in the layout's first line and also puts it in
    // its messages, so it must match the text of kGoodLayout.
    const char* ClassName() const override { return "TTestForm"; }
    // Takes the sender alone, as a timer event requires. It serves as the misfit when bound to
    // OnCloseQuery.
    void TickTimer(TObject*) {}
    // The extra bool& makes it fit OnCloseQuery and not OnTimer, the opposite misfit.
    void CanCloseQuery(TObject*, bool&) {}

    // Reads a layout text into this form. The reader sees just the members and handlers listed
    // here: a handler missing from the list is an unknown name to it, and a listed member for
    // which the layout has no component is an error.
    void Read(const std::string& text)
    {
        // "TEST" is the name under which the reader reports errors; the expected messages begin
        // with it.
        ReadLayout(text, "TEST", *this,
                   TPublished{{Published("Picture", Picture), Published("Text", Text), Published("Tick", Tick)},
                              {Published("TickTimer", this, &TTestForm::TickTimer),
                               Published("CanCloseQuery", this, &TTestForm::CanCloseQuery)}});
    }
};

// The numbers at the right are those the expected messages quote, so a line added or removed here
// shifts the broken cases below it. The component Picture has a property Picture.Data, hence the
// doubled name Picture.Picture.Data in one message.
const std::vector<std::string> kGoodLayout = {
    "object TestForm: TTestForm",    // 1
    "  Caption = 'test'",            // 2
    "  OnCloseQuery = CanCloseQuery", // 3
    "  object Picture: TImage",      // 4
    "    Left = 4",                  // 5
    "    Picture.Data = SHEPHERD",   // 6
    "  end",                         // 7
    "  object Text: TLabel",         // 8
    "    Caption = 'words'",         // 9
    "    Alignment = taCenter",      // 10
    "  end",                         // 11
    "  object Tick: TTimer",         // 12
    "    Interval = 10",             // 13
    "    OnTimer = TickTimer",       // 14
    "  end",                         // 15
    "end",                           // 16
};

// The good layout with lines first .. first+count-1 (1-based) replaced by `with` (0 lines or more).
std::string Edited(int first, int count, const std::string& with)
{
    // Works on a copy, so one case cannot disturb the next.
    std::vector<std::string> lines = kGoodLayout;
    // Lines count from 1, iterators from 0. The range must lie inside the 16 lines, as no bounds
    // are checked.
    const auto at = lines.begin() + (first - 1);
    lines.erase(at, at + count);
    std::vector<std::string> inserted;
    // Splits the replacement at its line breaks. An empty text yields no line, so the call just
    // removes: 12, 4 and "" take out the whole timer.
    std::istringstream in(with);
    for (std::string line; std::getline(in, line);)
        inserted.push_back(line);
    // The position is worked out again because the erase made the old iterator invalid. With count
    // 0 nothing was erased and the new text goes in front of line first, taking over its number.
    lines.insert(lines.begin() + (first - 1), inserted.begin(), inserted.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The broken cases mean something only if the unedited text is accepted; otherwise they could be
// refused for a fault they all share.
TEST(GoodTestLayout, ReadsCleanly)
{
    // A plain test has no fixture to start the application for it.
    support::StartApplication();
    TTestForm form;
    // Replaces no lines by nothing, which gives the good layout unchanged.
    ASSERT_NO_THROW(form.Read(Edited(1, 0, "")));
    ASSERT_NE(form.Picture, nullptr);
    ASSERT_NE(form.Text, nullptr);
    ASSERT_NE(form.Tick, nullptr);
    EXPECT_EQ(form.Picture->Left(), 4);
    EXPECT_EQ(form.Picture->Picture()->Width(), 145);
    EXPECT_EQ(form.Text->Caption(), "words");
    EXPECT_EQ(form.Text->Alignment(), taCenter);
    EXPECT_EQ(form.Tick->Interval(), 10u);
    EXPECT_TRUE(form.Tick->OnTimer);
    EXPECT_TRUE(form.OnCloseQuery);
}

// A picture list of one-pixel pictures that takes the 765-pixel landscape 43 times, in lines 16 on.
const char* ManyStrips()
{
    // Static, so the text outlives the call: BrokenCase keeps just the pointer returned from
    // c_str.
    static const std::string text = [] {
        std::string t = "  end\n  object Cells: TImageList\n    Width = 1\n    Height = 1\n";
        for (int i = 0; i < 43; ++i)
            t += "    Bitmap = LANDSCAPE\n";
        return t + "  end";
    }();
    return text.c_str();
}

// One edit of the good layout and the message it must cause. The first three values after the name
// of the fault go to Edited; the message leaves out the common beginning.
struct BrokenCase {
    const char* fault;
    int first, count;
    const char* with;
    const char* message;
};

// GoogleTest finds this function through the namespace of its argument and uses it to print the
// parameter. Without it a failure would show the struct as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.fault;
}

class BrokenLayout : public testing::TestWithParam<BrokenCase> {
protected:
    static void SetUpTestSuite() { support::StartApplication(); }
};

TEST_P(BrokenLayout, IsRefusedWithTheLineAndTheFault)
{
    const BrokenCase& c = GetParam();
    TTestForm form;
    try {
        // Accepting the layout leads to the next line, which records the failure; a refusal jumps
        // past it.
        form.Read(Edited(c.first, c.count, c.with));
        ADD_FAILURE() << "the layout was accepted";
    } catch (const EReadError& e) {
        // The whole message is compared, so a change of wording, component path or line number in
        // the reader shows up here.
        EXPECT_EQ(e.Message(), std::string("Error reading TEST, ") + c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenLayout,
    testing::Values(
        BrokenCase{"unknown class", 8, 1, "  object Text: TWidget", "line 8: unknown class TWidget"},
        BrokenCase{"unknown property", 10, 1, "    Colour = clRed", "line 10: TLabel has no property Colour"},
        BrokenCase{"unknown handler", 14, 1, "    OnTimer = TockTimer",
                   "line 14: Tick.OnTimer: no handler TockTimer in TTestForm"},
        BrokenCase{"handler of the wrong signature", 14, 1, "    OnTimer = CanCloseQuery",
                   "line 14: Tick.OnTimer: handler CanCloseQuery does not fit OnTimer"},
        BrokenCase{"window handler of the wrong signature", 3, 1, "  OnCloseQuery = TickTimer",
                   "line 3: TestForm.OnCloseQuery: handler TickTimer does not fit OnCloseQuery"},
        BrokenCase{"a word where a number goes", 5, 1, "    Left = four", "line 5: Picture.Left: expected a number"},
        BrokenCase{"a number where a word goes", 10, 1, "    Alignment = 2",
                   "line 10: Text.Alignment: expected a name"},
        BrokenCase{"unknown enum identifier", 10, 1, "    Alignment = taMiddle",
                   "line 10: Text.Alignment: unknown value taMiddle"},
        BrokenCase{"not a boolean", 9, 1, "    Visible = Yes", "line 9: Text.Visible: expected True or False"},
        BrokenCase{"missing picture resource", 6, 1, "    Picture.Data = NOSUCHPICTURE",
                   "line 6: Picture.Picture.Data: bitmap resource NOSUCHPICTURE not found"},
        BrokenCase{"nested object", 10, 1, "    object Inner: TLabel\n    end",
                   "line 10: Text cannot hold other components"},
        BrokenCase{"published member missing", 12, 4, "",
                   "line 1: the layout has no component Tick for TTestForm"},
        BrokenCase{"member of the wrong class", 12, 1, "  object Tick: TLabel",
                   "line 12: Tick is a TLabel, but TTestForm expects a TTimer"},
        BrokenCase{"second component of the same name", 12, 1, "  object Text: TTimer",
                   "line 12: a second component named Text"},
        BrokenCase{"layout of another class", 1, 1, "object TestForm: TOtherForm",
                   "line 1: the layout describes TOtherForm, not TTestForm"},
        // Numbers beyond what a window can hold, which arithmetic on them would overflow.
        BrokenCase{"position beyond a window", 5, 1, "    Left = 2147483647",
                   "line 5: Picture.Left: 2147483647 is out of range (-8192 to 8192)"},
        BrokenCase{"height beyond a window", 5, 0, "    Height = 2147483647",
                   "line 5: Picture.Height: 2147483647 is out of range (0 to 8192)"},
        BrokenCase{"negative width", 5, 0, "    Width = -5", "line 5: Picture.Width: -5 is out of range (0 to 8192)"},
        BrokenCase{"window wider than a screen", 2, 0, "  ClientWidth = 100000",
                   "line 2: TestForm.ClientWidth: 100000 is out of range (0 to 8192)"},
        BrokenCase{"border wider than the window", 2, 0, "  BorderWidth = 2147483647",
                   "line 2: TestForm.BorderWidth: 2147483647 is out of range (0 to 4096)"},
        BrokenCase{"font height no face is made at", 10, 0, "    Font.Height = -2147483648",
                   "line 10: Text.Font.Height: -2147483648 is out of range (-512 to 512)"},
        BrokenCase{"negative timer interval", 13, 1, "    Interval = -1", "line 13: Tick.Interval: -1 is out of range (0 to 2147483647)"},
        BrokenCase{"picture list of zero width", 15, 1, "  end\n  object Cells: TImageList\n    Width = 0\n  end",
                   "line 17: Cells.Width: 0 is out of range (1 to 8192)"},
        BrokenCase{"picture list of zero height", 15, 1, "  end\n  object Cells: TImageList\n    Height = 0\n  end",
                   "line 17: Cells.Height: 0 is out of range (1 to 8192)"},
        BrokenCase{"picture list wider than a window", 15, 1,
                   "  end\n  object Cells: TImageList\n    Width = 100000\n  end",
                   "line 17: Cells.Width: 100000 is out of range (1 to 8192)"},
        BrokenCase{"picture list grown wider than a bitmap", 15, 1, ManyStrips(),
                   "line 61: Cells.Bitmap: an image list of 32895 pictures 1 wide is wider than 32768 pixels"}));

} // namespace
