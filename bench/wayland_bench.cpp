// The game on a Wayland session, side by side with the same game on X11 through Xwayland and with the
// least SDL2 window on both: weston with Xwayland nested in a private Xvfb, as the tests start it.
// For each start: exec to the picture seen on the compositor's screen, how long the picture goes on
// changing after it first shows, peak memory and threads; and the game's peak memory after a move.
#include "child.h"
#include "harness/desktop.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Child;
using bench::Clock;
using bench::Ms;
using namespace std::chrono_literals;

constexpr e2e::Size kOutput{1024, 768};
constexpr e2e::RGB kGreen{0, 128, 0};
// The game's client area and the reference's window both begin with a row of this green.
constexpr int kClientWidthPx = 940;
constexpr int kClientHeightPx = 465;
constexpr int kRounds = 9;
constexpr int kMoveRounds = 5;
// How long a picture is watched after it first shows; it must not change in the last part.
constexpr auto kWatch = 1500ms;
constexpr auto kPatience = 20s;

std::string LogPath()
{
    const char* dir = std::getenv("VUSK_BENCH_LOG_DIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/wayland_bench.log";
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int Threads(pid_t pid)
{
    int count = 0;
    if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

struct Program {
    const char* name;
    std::vector<std::string> argv;
    bench::Environment env;
};

struct Start {
    double visibleMs = 0;
    double changingMs = 0;
    double rssMb = 0;
    int threads = 0;
};

class Session {
public:
    Session()
        : x(xvfb.Display()), output(x.FindWindow(e2e::Weston::kOutputTitle).value()),
          display(XOpenDisplay(xvfb.Display().c_str()))
    {
        if (display == nullptr)
            throw std::runtime_error("cannot open " + xvfb.Display());
    }
    ~Session() { XCloseDisplay(display); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bench::Environment Environment(const bench::Environment& extra) const
    {
        bench::Environment env = weston.SessionEnvironment({{"SDL_AUDIODRIVER", "dummy"}});
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    // A part of weston's output as the X server holds it, read in one request.
    e2e::Image Region(int left, int top, int width, int height)
    {
        e2e::Image image;
        XImage* got = XGetImage(display, output, left, top, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (got == nullptr)
            return image;
        image.width = width;
        image.height = height;
        image.pixels.reserve(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int xx = 0; xx < width; ++xx) {
                const unsigned long p = XGetPixel(got, xx, y);
                image.pixels.push_back(e2e::RGB{static_cast<unsigned char>(p >> 16 & 0xFF),
                                                static_cast<unsigned char>(p >> 8 & 0xFF),
                                                static_cast<unsigned char>(p & 0xFF)});
            }
        XDestroyImage(got);
        return image;
    }
    // Where the window's picture shows, if it does: weston puts a new window anywhere on the output,
    // but any 940-pixel row of it crosses the output's middle column, so that column is read first
    // and a row only where it is green.
    std::optional<e2e::Point> FindPicture()
    {
        const e2e::Image column = Region(kOutput.width / 2, 0, 1, kOutput.height);
        for (int y = 0; y < column.height; ++y) {
            if (column.At(0, y) != kGreen)
                continue;
            const e2e::Image row = Region(0, y, kOutput.width, 1);
            int run = 0;
            for (int xx = 0; xx < row.width; ++xx) {
                run = row.At(xx, 0) == kGreen ? run + 1 : 0;
                if (run == kClientWidthPx - 10)
                    return e2e::Point{xx - run + 1, y};
            }
        }
        return std::nullopt;
    }
    e2e::Image Picture(e2e::Point at)
    {
        return Region(at.x, at.y, std::min(kClientWidthPx, kOutput.width - at.x),
                      std::min(kClientHeightPx, kOutput.height - at.y));
    }
    void WaitGone()
    {
        const auto end = Clock::now() + 3s;
        while (FindPicture() && Clock::now() < end)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms);
    }

    e2e::Xvfb xvfb{kOutput.width, kOutput.height + 16};
    e2e::Weston weston{xvfb.Display(), {kOutput, 1, true}};
    e2e::XClient x;
    e2e::WindowId output;
    Display* display;
};

// Waits for the picture: when it showed, and where.
std::pair<Clock::time_point, e2e::Point> WaitShown(Session& session, const Program& program, const Child& child)
{
    const auto end = child.StartedAt() + kPatience;
    for (;;) {
        if (const std::optional<e2e::Point> at = session.FindPicture())
            return {Clock::now(), *at};
        if (Clock::now() > end)
            throw std::runtime_error(std::string(program.name) + " never showed on the compositor");
        std::this_thread::sleep_for(1ms);
    }
}

Start StartOnce(Session& session, const Program& program)
{
    Child child(program.argv, session.Environment(program.env), LogPath());
    const auto [visible, at] = WaitShown(session, program, child);
    Start start;
    start.visibleMs = Ms(child.StartedAt(), visible);
    start.threads = Threads(child.Pid());
    // The picture is watched for changes until well after the last one.
    e2e::Image last = session.Picture(at);
    auto lastChange = visible;
    while (Clock::now() - visible < kWatch) {
        const e2e::Image now = session.Picture(at);
        if (now.pixels != last.pixels) {
            lastChange = Clock::now();
            last = now;
        }
    }
    start.changingMs = Ms(visible, lastChange);
    start.rssMb = static_cast<double>(child.Kill().usage.ru_maxrss) / 1024;
    session.WaitGone();
    return start;
}

// The game's peak memory once the first press has narrowed it and a move has been drawn.
double AfterAMove(Session& session, const Program& program)
{
    Child child(program.argv, session.Environment(program.env), LogPath());
    const e2e::Point at = WaitShown(session, program, child).second;
    std::this_thread::sleep_for(kWatch);
    for (const int cell : {2, 3}) {
        session.x.Click(session.output, at.x + 2 + 106 * cell + 53, at.y + 2 + 212);
        session.x.Move(session.output, kOutput.width / 2, 2);
        std::this_thread::sleep_for(1s);
    }
    const double rss = static_cast<double>(child.Kill().usage.ru_maxrss) / 1024;
    session.WaitGone();
    return rss;
}

void BM_WaylandSession(benchmark::State& state)
try {
    Session session;
    const std::vector<Program> programs{
        {"game, Wayland", {VUSK_EXE}, {}},
        {"game, X11 through Xwayland", {VUSK_EXE}, {{"SDL_VIDEODRIVER", "x11"}}},
        {"least SDL2 window, Wayland", {REF_WINDOW_EXE, "wait"}, {{"SDL_VIDEODRIVER", "wayland"}}},
        {"least SDL2 window, Xwayland", {REF_WINDOW_EXE, "wait"}, {{"SDL_VIDEODRIVER", "x11"}}},
    };
    const char* const keys[] = {"game_wayland", "game_x11", "ref_wayland", "ref_x11"};
    std::vector<std::vector<Start>> starts(programs.size());
    std::vector<std::vector<double>> moved(2);
    for (auto _ : state) {
        for (const Program& program : programs)
            StartOnce(session, program); // warms the caches of the disk, fontconfig and the servers
        for (int round = 0; round < kRounds; ++round)
            for (std::size_t i = 0; i < programs.size(); ++i)
                starts[i].push_back(StartOnce(session, programs[i]));
        for (int round = 0; round < kMoveRounds; ++round)
            for (std::size_t i = 0; i < moved.size(); ++i)
                moved[i].push_back(AfterAMove(session, programs[i]));
        std::vector<double> game;
        for (const Start& s : starts[0])
            game.push_back(s.visibleMs);
        state.SetIterationTime(Median(game) / 1000);
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        std::vector<double> visible, changing, rss, threads;
        for (const Start& s : starts[i]) {
            visible.push_back(s.visibleMs);
            changing.push_back(s.changingMs);
            rss.push_back(s.rssMb);
            threads.push_back(s.threads);
        }
        const std::string key = keys[i];
        state.counters[key + "_visible_ms"] = Median(visible);
        state.counters[key + "_changing_ms"] = Median(changing);
        state.counters[key + "_changing_worst_ms"] = *std::max_element(changing.begin(), changing.end());
        state.counters[key + "_rss_mb"] = Median(rss);
        state.counters[key + "_threads"] = Median(threads);
        std::fprintf(stderr, "%s: visible %.0f ms, changing %.0f ms (worst %.0f), peak %.1f MiB, %.0f threads\n",
                     programs[i].name, Median(visible), Median(changing),
                     *std::max_element(changing.begin(), changing.end()), Median(rss), Median(threads));
    }
    state.counters["game_wayland_moved_rss_mb"] = Median(moved[0]);
    state.counters["game_x11_moved_rss_mb"] = Median(moved[1]);
    std::fprintf(stderr, "after a move: Wayland %.1f MiB, X11 %.1f MiB\n", Median(moved[0]), Median(moved[1]));
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}

BENCHMARK(BM_WaylandSession)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
