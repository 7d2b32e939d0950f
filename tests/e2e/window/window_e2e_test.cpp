// The real vusk under Xvfb: its window's title, size and looks at start, closing it, a build whose
// layout cannot be read, and a start without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using e2e::RGB;
using namespace std::chrono_literals;

constexpr int kInsetPx = 2; // BorderWidth: the controls' origin inside the client area
constexpr RGB kWindowGreen{0, 128, 0};
constexpr RGB kButtonFace{212, 208, 200};
constexpr RGB kButtonBorder{64, 64, 64};
constexpr RGB kBlack{0, 0, 0};
constexpr RGB kWhite{255, 255, 255};
constexpr RGB kYellow{255, 255, 0};

// A 24-bit bottom-up BMP file as the game embeds it.
struct Bmp {
    int width = 0;
    int height = 0;
    std::vector<RGB> pixels; // top row first
    // Rows are stored one after another, so the index is y * width + x. An index past the end
    // throws, but an x past the width lands in the next row instead.
    RGB At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y * width + x)); }
};

// Takes the picture to be 24-bit, uncompressed and bottom-up, and does not read the depth field. A
// file that cannot be opened yields an empty string and so ends in the same exception as one that
// is not a BMP.
Bmp ReadBmp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    // BMP numbers are little-endian. The cast to unsigned char keeps a byte above 127 from
    // spreading its sign over the higher bits. Bytes AC 03 00 00 give 0x3AC, which is 940.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(file.at(at))) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file.at(at + 1))) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file.at(at + 2))) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file.at(at + 3))) << 24;
    };
    // The two BMP headers take 14 + 40 bytes. Checking for them here lets the header reads below
    // stay within the file.
    if (file.size() < 54 || file.compare(0, 2, "BM") != 0)
        throw std::runtime_error("not a BMP file: " + path);
    Bmp bmp;
    bmp.width = static_cast<int>(u32(18));
    bmp.height = static_cast<int>(u32(22));
    const std::size_t offset = u32(10);
    // Each stored row is padded to a multiple of four bytes. A width of 170 needs 510 bytes and
    // takes (510 + 3) & ~3 = 512.
    const std::size_t row = (static_cast<std::size_t>(bmp.width) * 3 + 3) & ~std::size_t{3};
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            // The last stored row is the top one, so y = 0 reads row height - 1. Each pixel is
            // stored as blue, green, red, which is why red comes from at + 2.
            const std::size_t at = offset + row * static_cast<std::size_t>(bmp.height - 1 - y) + 3 * static_cast<std::size_t>(x);
            bmp.pixels.push_back(RGB{static_cast<std::uint8_t>(file.at(at + 2)), static_cast<std::uint8_t>(file.at(at + 1)),
                                     static_cast<std::uint8_t>(file.at(at))});
        }
    return bmp;
}

const Bmp& Landscape()
{
    // Read on first use and kept for the whole process. If reading throws, the test that asked for
    // it fails and the next call tries again.
    static const Bmp bmp = ReadBmp(VUSK_PICTURES "/landscape.bmp");
    return bmp;
}

const Bmp& Panel()
{
    static const Bmp bmp = ReadBmp(VUSK_PICTURES "/panel.bmp");
    return bmp;
}

// The screenshot's pixel at a point of the controls' coordinates.
RGB At(const e2e::Image& shot, int x, int y)
{
    return shot.At(kInsetPx + x, kInsetPx + y);
}

// Points of the layout box [left, left + width) x [top, top + height) where the shot does not show
// the landscape picture.
int LandscapeMisses(const e2e::Image& shot, int left, int top, int width, int height)
{
    // The picture starts at the layout's origin, so one pair of coordinates serves both the shot
    // and the picture. The box has to lie inside the picture, and 0 means every point matches.
    int misses = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            misses += At(shot, x, y) != Landscape().At(x, y);
    return misses;
}

// Layout column of the panel picture's left edge. Its column 0 is client column 767 once the inset
// is added.
constexpr int kPanelLeftPx = 765;

// Points of the layout box where the shot shows `matches` while the rules-panel picture does not:
// what the panel's labels drew.
template <class Matches>
int PanelTextPixels(const e2e::Image& shot, int left, int top, int width, int height, Matches matches)
{
    // Points where the picture itself already matches are left out, even if a label drew over
    // them, so the result can be lower than the number of text pixels but is not raised by the
    // picture. The box must not start left of kPanelLeftPx.
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            count += matches(At(shot, x, y)) && !matches(Panel().At(x - kPanelLeftPx, y));
    return count;
}

bool IsRed(RGB c) { return c.r >= 200 && c.g <= 60 && c.b <= 60; }

std::string SavedFor(const e2e::Image& shot, const std::string& name)
{
    const std::string path = testing::TempDir() + "window_e2e_" + name + ".ppm";
    shot.SavePpm(path);
    return path;
}

// ---- The running game

class RunningGame : public testing::Test {
protected:
    // A fatal failure here keeps the test's body from running, so the tests can rely on a valid
    // window that has begun to show its picture.
    void SetUp() override
    {
        const std::optional<e2e::WindowId> found = x.FindWindow("Z O D I");
        ASSERT_TRUE(found) << game.Output();
        window = *found;
        // Painted: the landscape's top-left pixel stands just inside the window-colour strip.
        ASSERT_TRUE(x.WaitForPixel(window, kInsetPx, kInsetPx, Landscape().At(0, 0))) << game.Output();
    }

    // The order of these members matters. The game's environment and the client both need the
    // server's display, so the server comes first. Destruction runs in reverse: the client goes,
    // then the game, and the server last.
    e2e::Xvfb xvfb;
    e2e::Process game{{VUSK_EXE}, xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "dummy"}})};
    e2e::XClient x{xvfb.Display()};
    e2e::WindowId window = 0;
};

TEST_F(RunningGame, WindowIsTitledZODIWithAClientOf940By465)
{
    EXPECT_EQ(x.Title(window), "Z O D I");
    EXPECT_EQ(x.ClientSize(window), (e2e::Size{940, 465}));
}

TEST_F(RunningGame, ShowsTheLandscapeAndTheWindowStrip)
{
    const e2e::Image shot = x.Screenshot(window);
    // Points in layout coordinates. Comparing with the picture file alone would still pass if the
    // file held the wrong picture, so `looks` also checks the rough colour expected there.
    const struct {
        const char* what;
        int x, y;
        bool (*looks)(RGB);
    } spots[] = {
        {"sky at the top", 400, 5, [](RGB c) { return c.r >= 200 && c.g >= 200 && c.b >= 180; }},
        {"path under the white sheep", 50, 280, [](RGB c) { return c.r > c.g && c.g > c.b && c.r >= 150; }},
        {"path under the black sheep", 650, 280, [](RGB c) { return c.r > c.g && c.g > c.b && c.r >= 150; }},
        {"stream above the bridge", 380, 100, [](RGB c) { return c.g > c.r && c.b > c.r; }},
        {"stream below the bridge", 380, 400, [](RGB c) { return c.g > c.r && c.b > c.r; }},
        {"meadow", 100, 300, [](RGB c) { return c.g > c.r && c.g > c.b; }},
    };
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.what);
        EXPECT_EQ(At(shot, spot.x, spot.y), Landscape().At(spot.x, spot.y));
        EXPECT_TRUE(spot.looks(At(shot, spot.x, spot.y))) << At(shot, spot.x, spot.y);
    }
    // The strip is two pixels wide on every side: columns 0-1 and 938-939 of 940, rows 0-1 and
    // 463-464 of 465. These are client coordinates, so the shot is read without the inset.
    for (int col : {0, 1, 938, 939})
        EXPECT_EQ(shot.At(col, 200), kWindowGreen) << "column " << col;
    for (int row : {0, 1, 463, 464})
        EXPECT_EQ(shot.At(300, row), kWindowGreen) << "row " << row;
    // The checks above do not stop the test, so one picture is saved after all of them, and only
    // when something failed. The added failure puts its path in the report.
    if (HasFailure())
        ADD_FAILURE() << "screenshot: " << SavedFor(shot, "landscape");
}

TEST_F(RunningGame, VictoryItemsAreNotVisible)
{
    const e2e::Image shot = x.Screenshot(window);
    // The headline's band (client rows 2..75) shows the bare landscape: no yellow text.
    EXPECT_EQ(LandscapeMisses(shot, 0, 0, 765, 74), 0);
    // Counted over the full client width, rules panel included, whereas the check above ends at
    // the panel's left edge.
    int yellow = 0;
    for (int y = 2; y <= 75; ++y)
        for (int xx = 0; xx < 940; ++xx)
            yellow += shot.At(xx, y) == kYellow;
    EXPECT_EQ(yellow, 0);
    // The shepherd's box above the sheep shows the bare landscape too.
    EXPECT_EQ(LandscapeMisses(shot, 280, 72, 145, 150 - 72), 0);
    if (HasFailure())
        ADD_FAILURE() << "screenshot: " << SavedFor(shot, "victory_hidden");
}

TEST_F(RunningGame, ShowsTheRulesPanelWithItsTexts)
{
    const e2e::Image shot = x.Screenshot(window);
    // The panel's picture at its place, cut at 170 columns.
    EXPECT_EQ(At(shot, 765 + 2, 10), Panel().At(2, 10));
    // Column 169 is the last of the 170 shown, at layout column 934.
    EXPECT_EQ(At(shot, 765 + 169, 250), Panel().At(169, 250));
    // The red heading near (770, 32), and no red text anywhere else on the panel.
    EXPECT_GT(PanelTextPixels(shot, 770, 32, 150, 26, IsRed), 20);
    // The two boxes are the panel's rows above and below the heading's band: 0-31 and 58-460, with
    // 32-57 left out.
    EXPECT_EQ(PanelTextPixels(shot, 765, 0, 170, 32, IsRed) + PanelTextPixels(shot, 765, 58, 170, 403, IsRed), 0);
    // The white rules text and the white credit line.
    auto white = [](RGB c) { return c == kWhite; };
    // Lower bounds instead of exact counts, as the number of pixels in a text depends on how the
    // font is drawn.
    EXPECT_GT(PanelTextPixels(shot, kPanelLeftPx, 89, 144, 273, white), 200);
    EXPECT_GT(PanelTextPixels(shot, 772, 424, 153, 33, white), 30);
    if (HasFailure())
        ADD_FAILURE() << "screenshot: " << SavedFor(shot, "panel");
}

TEST_F(RunningGame, ShowsBothButtonsWithTheFocusOnExit)
{
    const e2e::Image shot = x.Screenshot(window);
    // The offsets below describe a button of 75 by 25 pixels: the right border is at left + 74 and
    // the bottom one at top + 24. For "< Exit" the right border is layout column 258.
    const struct {
        const char* name;
        int left, top;
        bool focused;
    } buttons[] = {{"< Exit", 184, 408, true}, {"Retry", 528, 408, false}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(At(shot, b.left + 3, b.top + 12), kButtonFace);
        EXPECT_EQ(At(shot, b.left + 71, b.top + 12), kButtonFace);
        EXPECT_EQ(At(shot, b.left + 37, b.top + 24), kButtonBorder) << "bottom border";
        EXPECT_EQ(At(shot, b.left + 74, b.top + 12), kButtonBorder) << "right border";
        // The scan stays inside the button, since the border's grey of 64 would count as dark
        // text. The ring is looked for only in column left + 4, just outside the area scanned for
        // glyph and text.
        int glyph = 0, text = 0, ring = 0;
        for (int y = b.top + 3; y < b.top + 22; ++y) {
            for (int xx = b.left + 5; xx < b.left + 70; ++xx) {
                const RGB c = At(shot, xx, y);
                glyph += c.g > c.r + 40 && c.g > c.b + 40;
                text += c.r < 80 && c.g < 80 && c.b < 80;
            }
            // One black pixel in this column is enough, so the ring need not be a solid line.
            ring += At(shot, b.left + 4, y) == kBlack;
        }
        EXPECT_GT(glyph, 20) << "the green glyph";
        EXPECT_GT(text, 20) << "the caption";
        // Checked both ways: the focused button must have a ring and the other must not.
        EXPECT_EQ(ring > 0, b.focused) << "the focus ring";
    }
    if (HasFailure())
        ADD_FAILURE() << "screenshot: " << SavedFor(shot, "buttons");
}

TEST_F(RunningGame, ShowsNoErrorBox)
{
    for (const e2e::WindowInfo& w : x.TopLevelWindows())
        EXPECT_NE(w.title, " Vusk ") << "an error box is up:\n" << game.Output();
    // Without this, a game that had already ended would pass for one without an error box.
    EXPECT_TRUE(game.Running());
}

TEST_F(RunningGame, ClosingTheWindowEndsTheProcessWithZero)
{
    x.Close(window);
    // The exit code is optional. If the process does not end within the patience, the value is
    // empty, which does not equal 0, so the test fails.
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
}

// ---- A build whose layout cannot be read

// Only what the program writes to standard error reaches Output().
std::vector<std::string> StderrOnly(const char* exe)
{
    // The shell takes the argument after the script as $0, and the quotes keep a path with spaces
    // whole. With exec the game replaces the shell, so the exit code and any signal are the game's
    // own.
    return {"/bin/sh", "-c", "exec \"$0\" >/dev/null", exe};
}

TEST(BrokenLayout, ShowsOneErrorBoxWithTheReasonAndExitsWithOne)
{
    const std::string reason = "Error reading TFORM1, line 22: Label3.Font.Color: unknown value clCrimson";
    e2e::Xvfb xvfb;
    e2e::Process game(StderrOnly(BROKEN_LAYOUT_EXE), xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "dummy"}}));
    e2e::XClient x(xvfb.Display());

    const std::optional<e2e::WindowId> box = x.FindWindow(" Vusk ");
    ASSERT_TRUE(box) << game.Output();
    // Polled, because the window and the text on standard error reach the test by separate ways
    // and either may come first.
    EXPECT_TRUE(e2e::WaitUntil([&] { return game.Output().find(reason) != std::string::npos; }))
        << "standard error: " << game.Output();

    // Only viewable boxes are counted, but a main window fails the test even if it was created and
    // never shown.
    int boxes = 0;
    for (const e2e::WindowInfo& w : x.TopLevelWindows()) {
        boxes += w.title == " Vusk " && w.viewable;
        EXPECT_NE(w.title, "Z O D I") << "the main window was made";
    }
    EXPECT_EQ(boxes, 1);

    // The box shows its error sign and the reason's text, and waits.
    ASSERT_TRUE(x.WaitForPixel(*box, 0, 0, kButtonFace)) << "the box was never painted";
    // Taken only after the corner shows the button-face colour, since an unpainted box would have
    // neither sign nor text to count.
    const e2e::Image shot = x.Screenshot(*box);
    int red = 0, dark = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int xx = 0; xx < shot.width; ++xx) {
            const RGB c = shot.At(xx, y);
            red += c.r >= 180 && c.g <= 60 && c.b <= 60;
            dark += c.r < 80 && c.g < 80 && c.b < 80;
        }
    EXPECT_GT(red, 100) << "no error sign";
    EXPECT_GT(dark, 200) << "no text";
    EXPECT_GT(shot.width, 300) << "too narrow for the reason";
    EXPECT_TRUE(game.Running());
    if (HasFailure())
        ADD_FAILURE() << "screenshot: " << SavedFor(shot, "error_box");

    // The key has to reach the box, so the box gets the focus first.
    x.Focus(*box);
    x.Key("Return");
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 1) << game.Output();
}

// ---- No display

// Sets or removes an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied into a string before the change, as the pointer from getenv may not
    // survive setenv. A null `value` removes the variable. The name is kept as a pointer and must
    // outlive the object, as a literal does.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was set but empty comes back as empty, and one that was unset is removed
        // again, because old_ tells the two apart.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The number must agree with the socket path checked in the test and with the messages expected in
// the cases.
constexpr const char* kDeadDisplay = ":4093";

// An empty runtime folder of the test's own, where no Wayland compositor listens.
class EmptyRuntimeDir {
public:
    EmptyRuntimeDir()
    {
        // mkdtemp writes the final name over the six X's, so it needs a writable buffer. If it
        // fails, the constructor throws, the destructor does not run and nothing is removed.
        std::string pattern = (std::filesystem::temp_directory_path() / "vusk-runtime-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder from " + pattern);
        path_ = pattern;
    }
    ~EmptyRuntimeDir() { std::filesystem::remove_all(path_); }
    EmptyRuntimeDir(const EmptyRuntimeDir&) = delete;
    EmptyRuntimeDir& operator=(const EmptyRuntimeDir&) = delete;
    // Valid only while the object lives.
    const char* Path() const { return path_.c_str(); }

private:
    std::string path_;
};

struct NoDisplayCase {
    const char* name;
    const char* display;     // null: unset
    const char* videoDriver; // null: unset, SDL picks
    bool runtimeDir;         // false: XDG_RUNTIME_DIR unset
    const char* message;     // how the one line on standard error starts
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in reports instead
// of the struct's raw bytes.
void PrintTo(const NoDisplayCase& c, std::ostream* out)
{
    *out << c.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysSoInOneLineOnStandardErrorAndExitsWithOne)
{
    const NoDisplayCase& c = GetParam();
    struct stat socket{};
    // stat must fail: a socket file here would mean that a server may be using the display number,
    // and the dead-display cases would prove nothing.
    ASSERT_NE(stat("/tmp/.X11-unix/X4093", &socket), 0) << "display " << kDeadDisplay << " is alive";
    // Declared before the variables that follow, so the folder is deleted only after
    // XDG_RUNTIME_DIR has its old value back. All of them must be set before the game starts.
    const EmptyRuntimeDir folder;
    const ScopedEnv display("DISPLAY", c.display);
    const ScopedEnv driver("SDL_VIDEODRIVER", c.videoDriver);
    // Both variables can lead libwayland to a compositor of the desktop running the tests, so they
    // are removed in every case.
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnv waylandSocket("WAYLAND_SOCKET", nullptr);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtimeDir ? folder.Path() : nullptr);
    e2e::Process game(StderrOnly(VUSK_EXE), {{"SDL_AUDIODRIVER", "dummy"}});
    const std::optional<int> code = game.WaitExit(10s);
    // Fatal, because the code is dereferenced on the next line.
    ASSERT_TRUE(code) << "still running without a display";
    EXPECT_EQ(*code, 1) << game.Output();
    const std::string said = game.Output();
    // Together the three checks mean exactly one line: the message starts at position 0, there is
    // a single newline, and it is the last character.
    EXPECT_EQ(said.find(c.message), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.back(), '\n') << said;
}

// The cases cover a missing and an unreachable display, each with and without a runtime folder.
// The last one names the x11 driver instead of leaving the choice to SDL, and expects the same
// message.
INSTANTIATE_TEST_SUITE_P(
    Starts, NoDisplay,
    testing::Values(
        NoDisplayCase{"DISPLAY unset", nullptr, nullptr, true, "couldn't open a display: DISPLAY is not set"},
        // libwayland has nowhere to look for a compositor and would say so in a line of its own.
        NoDisplayCase{"DISPLAY and XDG_RUNTIME_DIR unset", nullptr, nullptr, false,
                      "couldn't open a display: DISPLAY is not set"},
        NoDisplayCase{"dead display", kDeadDisplay, nullptr, true, "couldn't open the display :4093"},
        NoDisplayCase{"dead display and XDG_RUNTIME_DIR unset", kDeadDisplay, nullptr, false,
                      "couldn't open the display :4093"},
        NoDisplayCase{"dead display through the x11 driver", kDeadDisplay, "x11", false,
                      "couldn't open the display :4093"}));

} // namespace
