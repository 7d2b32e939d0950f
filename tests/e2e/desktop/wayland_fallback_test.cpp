// The real vusk where Wayland cannot be had: WAYLAND_DISPLAY naming a dead socket, or a compositor
// that makes no desktop windows (weston's fullscreen shell). With an X server beside it the game
// shows there, says nothing, and Exit ends it with 0; with none, one line on standard error says what
// each display answered and it ends with 1.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "desktop_view.h"
#include "harness/desktop.h"
#include "harness/process.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

namespace {

using namespace desktop_e2e;

constexpr e2e::Size kOutput{1024, 768};
// The Exit button's middle in the client area.
constexpr e2e::Point kExitButton{kInsetPx + 184 + 37, kInsetPx + 408 + 12};

// A Unix socket that nothing listens on, as a compositor that has crashed leaves behind.
class DeadSocket {
public:
    DeadSocket()
    {
        char folder[] = "/tmp/vusk-dead-wayland-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        path_ = folder_ + "/wayland-0";
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot make the dead socket " + path_);
        close(fd);
    }
    ~DeadSocket()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

// Where Wayland fails: a dead socket, or weston's fullscreen shell (no xdg_wm_base).
struct Unreachable {
    const char* name;
    bool fullscreenShell;
    const char* why; // what the game says of it when X11 fails too
};

void PrintTo(const Unreachable& c, std::ostream* out)
{
    *out << c.name;
}

class WaylandUnreachable : public testing::TestWithParam<Unreachable> {
protected:
    // The game with WAYLAND_DISPLAY naming the broken Wayland display, DISPLAY `display` and no
    // driver named, standard error only.
    std::unique_ptr<e2e::Process> Start(const std::string& display)
    {
        e2e::Environment env{{"DISPLAY", display},
                             {"SDL_VIDEODRIVER", ""},
                             {"SDL_MOUSE_FOCUS_CLICKTHROUGH", "1"},
                             {"SDL_AUDIODRIVER", "dummy"}};
        if (weston) {
            env = weston->SessionEnvironment(env);
        } else {
            env.push_back({"WAYLAND_DISPLAY", dead.Path()});
        }
        return std::make_unique<e2e::Process>(
            std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" >/dev/null", VUSK_EXE}, env);
    }

    e2e::Xvfb xvfb{kOutput.width, kOutput.height + 16};
    DeadSocket dead;
    std::unique_ptr<e2e::Weston> weston =
        GetParam().fullscreenShell
            ? std::make_unique<e2e::Weston>(xvfb.Display(), e2e::Weston::Options{kOutput, 1, false, true})
            : nullptr;
};

TEST_P(WaylandUnreachable, TheGameShowsOnX11SaysNothingAndExitsWithZero)
{
    const std::unique_ptr<e2e::Process> game = Start(xvfb.Display());
    e2e::XClient x(xvfb.Display());
    const std::optional<e2e::WindowId> window = x.FindWindow("Z O D I");
    ASSERT_TRUE(window) << game->Output();
    EXPECT_TRUE(e2e::WaitUntil([&] { return Board(x.Screenshot(*window)) == "WWW.BBB"; }))
        << SavedFor(x.Screenshot(*window), "fallback");
    x.Click(*window, kExitButton.x, kExitButton.y);
    EXPECT_EQ(game->WaitExit(e2e::kPatience), 0) << game->Output();
    EXPECT_EQ(game->Output(), "");
}

TEST_P(WaylandUnreachable, WithNoXServerEitherOneLineSaysWhyAndTheGameExitsWithOne)
{
    const std::unique_ptr<e2e::Process> game = Start("");
    const std::optional<int> code = game->WaitExit(e2e::kPatience);
    ASSERT_TRUE(code) << "still running: " << game->Output();
    EXPECT_EQ(*code, 1);
    const std::string why = std::string(GetParam().why) + (weston ? "vusk-wayland" : dead.Path());
    EXPECT_EQ(game->Output().rfind("couldn't open a display: DISPLAY is not set", 0), 0u) << game->Output();
    EXPECT_NE(game->Output().find(why), std::string::npos) << "not naming " << why << ": " << game->Output();
    EXPECT_EQ(game->Output().find('\n'), game->Output().size() - 1) << "not one line: " << game->Output();
}

INSTANTIATE_TEST_SUITE_P(Cases, WaylandUnreachable,
                         testing::Values(Unreachable{"DeadSocket", false, "no Wayland compositor answers at "},
                                         Unreachable{"NoDesktopWindows", true, "the Wayland compositor at "}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
