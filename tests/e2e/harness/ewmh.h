// EwmhClient: what a window manager tells about the windows it manages (frame extents, states, the
// work area) and the requests a task bar or a tool such as wmctrl sends it, over EWMH and ICCCM.
//
// A managed window is reparented into the manager's frame, so XClient::FindWindow (which looks at
// the root's children only) does not see it: FindClient looks in the manager's client list. The ids
// it returns are the game's own windows and work with every XClient call.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/wait.h"
#include "harness/x_client.h"

struct _XDisplay;

namespace e2e {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Pixels of frame on each side of a client area (_NET_FRAME_EXTENTS order).
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& rect);
std::ostream& operator<<(std::ostream& out, const FrameExtents& frame);

class EwmhClient {
public:
    // Connects to the display (retrying for a few seconds); throws std::runtime_error when it cannot.
    explicit EwmhClient(const std::string& display);
    ~EwmhClient();
    EwmhClient(const EwmhClient&) = delete;
    EwmhClient& operator=(const EwmhClient&) = delete;

    // The name of the EWMH window manager now running, or nullopt when none is.
    std::optional<std::string> ManagerName();
    // True once the manager answers a frame-extents request for a window of ours: it is handling
    // requests, not only announced.
    bool ManagerAnswers();
    // The screen's size.
    Size ScreenSize();
    // The work area of the current desktop, or nullopt when the manager names none.
    std::optional<Rect> WorkArea();

    // The window the manager has made active, or nullopt.
    std::optional<WindowId> ActiveWindow();
    // The window that has the X keyboard focus (a manager gives it to the active window's client).
    WindowId FocusedWindow();
    // Polls the manager's client list for a viewable window titled exactly title.
    std::optional<WindowId> FindClient(std::string_view title, std::chrono::milliseconds timeout = kPatience);
    // The frame the manager has drawn around the window, or nullopt when it has not said.
    std::optional<FrameExtents> Frame(WindowId window);
    // The atoms' names in the window's _NET_WM_STATE, e.g. "_NET_WM_STATE_FULLSCREEN".
    std::vector<std::string> States(WindowId window);
    bool HasState(WindowId window, std::string_view state);
    // True when the window is iconic (minimised) by its ICCCM WM_STATE.
    bool Iconic(WindowId window);

    // Asks the manager to add or remove one or two states, as wmctrl -b does.
    void ChangeState(WindowId window, bool add, std::string_view state, std::string_view second = {});
    // Asks for another size of the window, as xdotool windowsize does; the manager may refuse.
    void Resize(WindowId window, Size size);
    // Asks the manager to minimise the window (ICCCM WM_CHANGE_STATE), as a task bar does.
    void Minimise(WindowId window);
    // Asks the manager to close the window (_NET_CLOSE_WINDOW), as a task bar's Close does.
    void CloseRequest(WindowId window);
    // Asks the manager to activate the window: show it if minimised, raise and focus it.
    void Activate(WindowId window);

private:
    unsigned long AtomOf(std::string_view name);
    void SendToRoot(WindowId window, std::string_view type, std::vector<long> data);

    _XDisplay* display_ = nullptr;
};

}  // namespace e2e
