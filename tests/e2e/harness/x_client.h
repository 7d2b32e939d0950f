// XClient: a connection to a test's X display that finds top-level windows, reads their title,
// size and pixels, and drives them with real input through XTest.
//
// How an end-to-end test uses it (declare in this order, so teardown runs client, game, server):
//
//   e2e::Xvfb xvfb;
//   e2e::Process game({VUSK_EXE}, xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "disk"},
//                                                      {"SDL_DISKAUDIOFILE", audio_path}}));
//   e2e::XClient x(xvfb.Display());
//   std::optional<e2e::WindowId> window = x.FindWindow("Z O D I");
//   ASSERT_TRUE(window) << game.Output();
//   x.Click(*window, 100, 200);
//   EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
//
// The path of the game comes from the build, never from a guess: vusk_add_e2e_test() in
// tests/e2e/CMakeLists.txt defines VUSK_EXE="$<TARGET_FILE:vusk>" for every e2e test.
//
// There is no window manager: a window's size is its client area, keyboard focus is where the
// program (SDL focuses each window it shows) or Focus() put it last, and Close() does what a
// window manager's close button would.
// Calls about a window that has gone away throw std::runtime_error (IsViewable answers false).
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/image.h"
#include "harness/wait.h"

struct _XDisplay;

namespace e2e {

using WindowId = unsigned long;  // An X window id.

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size);
std::ostream& operator<<(std::ostream& out, const Point& point);

struct WindowInfo {
    WindowId id = 0;
    std::string title;  // As Title() reads it.
    bool viewable = false;
};

// X pointer buttons.
enum class Button : unsigned { Left = 1, Middle = 2, Right = 3 };

class XClient {
public:
    // Connects to the display (retrying for a few seconds) and checks that it has XTest.
    // Throws std::runtime_error when it cannot.
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The root window: Screenshot(Root()) shows the whole screen, ClientSize(Root()) its size.
    WindowId Root() const;

    // Polls every ~10 ms for a viewable top-level window whose _NET_WM_NAME or WM_NAME is
    // exactly title (blanks and case matter); nullopt once timeout has passed.
    std::optional<WindowId> FindWindow(std::string_view title,
                                       std::chrono::milliseconds timeout = kPatience);
    // Every child of the root window now, mapped or not, with its title; one that goes away while
    // it is read is left out.
    std::vector<WindowInfo> TopLevelWindows();
    // Every window at any depth, inside a window manager's frames too, mapped or not, with its title.
    std::vector<WindowInfo> EveryWindow();
    // _NET_WM_NAME (UTF-8) if the window has one, else WM_NAME; empty if it has neither.
    std::string Title(WindowId window);
    // The window's own width and height, which is the client area here.
    Size ClientSize(WindowId window);
    // The window's top-left corner in root (screen) coordinates.
    Point RootPosition(WindowId window);
    // True if the window exists and is mapped with all its ancestors mapped.
    bool IsViewable(WindowId window);

    // The window's pixels as the X server holds them. The window must be viewable and lie
    // wholly on the screen; what overlaps it (a dialog) is what the screen shows there.
    Image Screenshot(WindowId window);
    // One pixel of the window, read without copying the rest.
    RGB Pixel(WindowId window, int x, int y);
    // Polls Pixel until it equals colour; false once timeout has passed.
    bool WaitForPixel(WindowId window, int x, int y, RGB colour,
                      std::chrono::milliseconds timeout = kPatience);

    // Pointer input at window coordinates. Each call moves the pointer there first, and
    // returns once the server has processed the events (it has sent them to the client).
    // Release (also Click's) still releases when the press made the window go away.
    void Move(WindowId window, int x, int y);
    void Press(WindowId window, int x, int y, Button button = Button::Left);
    void Release(WindowId window, int x, int y, Button button = Button::Left);
    void Click(WindowId window, int x, int y, Button button = Button::Left);

    // Gives the window keyboard focus, as a window manager does for the active window.
    void Focus(WindowId window);
    // Presses and releases one key named as an X keysym: "Return", "space", "Tab", "n".
    void Key(std::string_view keysym);
    // Presses the keys in order and releases them in reverse: KeyCombo({"Alt_L", "n"}).
    void KeyCombo(std::initializer_list<std::string_view> keysyms);
    // Presses one key and leaves it down, or releases it: for input that happens while a key is held.
    void KeyDown(std::string_view keysym);
    void KeyUp(std::string_view keysym);

    // The server's auto-repeat for every key from now on: the first repeat `delay` after the press,
    // then one every `interval` (at most 65535 ms each).
    void SetKeyRepeat(std::chrono::milliseconds delay, std::chrono::milliseconds interval);
    // Makes keyboard group `group` (0 the first layout) the one in force, as a layout switch does.
    void LockKeyboardGroup(unsigned group);
    // Counts from now on the presses of each key that the server delivers to the window, as any
    // client listening there sees them, its auto-repeats included.
    void WatchKeys(WindowId window);
    // How many presses of the key the window was sent since WatchKeys.
    int KeyPressesSeen(std::string_view keysym);

    // Asks the window to close (WM_DELETE_WINDOW), as a window manager's close button does.
    void Close(WindowId window);

private:
    unsigned KeyCodeOf(std::string_view keysym);
    void Sync();

    _XDisplay* display_ = nullptr;
    WindowId watched_ = 0;
    std::vector<unsigned> pressed_;  // keycodes of the presses seen, in order
};

}  // namespace e2e
