// Whole processes on the X display in DISPLAY: start-up to the first presented frame, exit from the
// click to the end, CPU while idle and during the scatter animation, and peak memory over a whole
// game, for the real vusk and for the least programs that do the same platform work.
#include "child.h"
#include "content.h"
#include "mappings.h"
#include "harness/x_client.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Child;
using bench::Clock;
using bench::Ms;
using namespace std::chrono_literals;

constexpr const char* kGameTitle = "Z O D I";
constexpr int kRounds = 9;
constexpr int kExitRounds = 5;
constexpr auto kPatience = 20s;
// The audio driver the game gets here: there is no sound card, and the dummy device runs the
// mixer in real time as a card would.
const bench::Environment kAudio{{"SDL_AUDIODRIVER", "dummy"}};

// The game, or the program VUSK_BENCH_GAME names to start in its place (bench/profile's wrapper that
// runs it under heaptrack).
std::string Game()
{
    const char* game = std::getenv("VUSK_BENCH_GAME");
    return game != nullptr ? game : VUSK_EXE;
}

std::string LogDir()
{
    const char* dir = std::getenv("VUSK_BENCH_LOG_DIR");
    return dir != nullptr ? dir : "/tmp";
}

std::string LogPath()
{
    return LogDir() + "/process_bench.log";
}

bench::Environment WithShim(bench::Environment env)
{
    env.emplace_back("LD_PRELOAD", PRESENT_SHIM);
    return env;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void ReportThreads(const char* what, const bench::ThreadTimes& t)
{
    std::fprintf(stderr, "%s: main %.2f ms, all threads %.2f ms\n", what, t.mainMs, t.totalMs);
    for (const bench::ThreadTime& thread : t.threads)
        std::fprintf(stderr, "  thread %d %-16s %.2f ms\n", thread.tid, thread.name.c_str(), thread.ms);
}

// Exec to the first frame on the X server; the child is then ended (a reference ends itself).
struct StartUp {
    double ms;
    double cpuMs;
    double maxRssMb;
};

StartUp StartOnce(const std::vector<std::string>& argv)
{
    Child child(argv, WithShim(kAudio), LogPath(), true);
    const auto presented = child.FirstPresent(kPatience);
    if (!presented)
        throw std::runtime_error(argv[0] + " presented no frame");
    const bool endsItself = argv.size() > 1;
    const auto ending = endsItself ? child.WaitEnd(kPatience) : std::optional<bench::Ending>(child.Kill());
    if (!ending)
        throw std::runtime_error(argv[0] + " did not end");
    std::this_thread::sleep_for(100ms); // let the server forget the last client
    return StartUp{Ms(child.StartedAt(), presented->at), presented->cpuMs,
                   static_cast<double>(ending->usage.ru_maxrss) / 1024};
}

void BM_StartUp(benchmark::State& state)
try {
    std::vector<double> game, full, bare, fullRss, bareRss, gameRss, gameCpu, fullCpu;
    for (auto _ : state) {
        StartOnce({Game()}); // warms the caches of the disk, fontconfig and the server
        for (int round = 0; round < kRounds; ++round) {
            const StartUp g = StartOnce({Game()});
            const StartUp f = StartOnce({REF_FULL_EXE, "exit"});
            const StartUp b = StartOnce({REF_WINDOW_EXE, "exit"});
            game.push_back(g.ms), full.push_back(f.ms), bare.push_back(b.ms);
            gameCpu.push_back(g.cpuMs), fullCpu.push_back(f.cpuMs);
            gameRss.push_back(g.maxRssMb), fullRss.push_back(f.maxRssMb), bareRss.push_back(b.maxRssMb);
        }
        state.SetIterationTime(Median(game) / 1000);
    }
    state.counters["vusk_ms"] = Median(game);
    state.counters["ref_full_ms"] = Median(full);
    state.counters["ref_window_ms"] = Median(bare);
    state.counters["vusk_cpu_ms"] = Median(gameCpu);
    state.counters["ref_full_cpu_ms"] = Median(fullCpu);
    state.counters["vusk_first_frame_rss_mb"] = Median(gameRss);
    state.counters["ref_full_rss_mb"] = Median(fullRss);
    state.counters["ref_window_rss_mb"] = Median(bareRss);
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}

// The reference's peak memory with its window at scale 2 (1880 x 930), beside the game's whole game
// at that scale.
void BM_ReferenceScale2(benchmark::State& state)
try {
    std::vector<double> rss;
    bench::Environment env = WithShim(kAudio);
    env.emplace_back("VUSK_SCALE", "2");
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            Child child({REF_FULL_EXE, "exit"}, env, LogPath(), true);
            if (!child.FirstPresent(kPatience))
                throw std::runtime_error("the reference presented no frame at scale 2");
            const auto ending = child.WaitEnd(kPatience);
            if (!ending)
                throw std::runtime_error("the reference did not end");
            rss.push_back(static_cast<double>(ending->usage.ru_maxrss) / 1024);
        }
        state.SetIterationTime(Median(rss) / 1000);
    }
    state.counters["ref_full_rss_mb"] = Median(rss);
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}

// Where the memory of a program stopped at its first frame lies, mapping by mapping.
void BM_FirstFrameMappings(benchmark::State& state)
try {
    for (auto _ : state) {
        for (const auto& [name, argv] : {std::pair<std::string, std::vector<std::string>>{"vusk", {Game()}},
                                         {"reference", {REF_FULL_EXE, "exit"}}}) {
            bench::Environment env = WithShim(kAudio);
            env.emplace_back("VUSK_BENCH_AT_PRESENT", "stop");
            Child child(argv, env, LogPath(), true);
            if (!child.FirstPresent(kPatience) || !child.WaitStopped(kPatience))
                throw std::runtime_error(argv[0] + " did not stop at its first frame");
            bench::WriteMappings(child.Pid(), LogDir() + "/mappings_first_frame_" + name + ".txt");
        }
        state.SetIterationTime(0.001);
    }
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}

// The Exit button's release (the button acts on it) to the end of the process.
double ExitGameOnce(e2e::XClient& x)
{
    Child game({Game()}, WithShim(kAudio), LogPath(), true);
    if (!game.FirstPresent(kPatience))
        throw std::runtime_error("vusk presented no frame");
    const auto window = x.FindWindow(kGameTitle);
    if (!window)
        throw std::runtime_error("no vusk window");
    std::this_thread::sleep_for(300ms);
    x.Press(*window, 2 + 184 + 37, 2 + 408 + 12);
    const auto clicked = Clock::now();
    x.Release(*window, 2 + 184 + 37, 2 + 408 + 12);
    const auto ending = game.WaitEnd(kPatience);
    if (!ending)
        throw std::runtime_error("vusk did not end after Exit");
    std::this_thread::sleep_for(100ms);
    return Ms(clicked, ending->at);
}

// The reference ends on a press, tidily: it closes the mixer, the font renderer and SDL.
double ExitReferenceOnce(e2e::XClient& x)
{
    Child reference({REF_FULL_EXE, "wait"}, WithShim(kAudio), LogPath(), true);
    if (!reference.FirstPresent(kPatience))
        throw std::runtime_error("the reference presented no frame");
    const auto window = x.FindWindow("reference");
    if (!window)
        throw std::runtime_error("no reference window");
    std::this_thread::sleep_for(300ms);
    x.Move(*window, 100, 100);
    const auto clicked = Clock::now();
    x.Press(*window, 100, 100);
    const auto ending = reference.WaitEnd(kPatience);
    x.Release(*window, 100, 100);
    if (!ending)
        throw std::runtime_error("the reference did not end");
    std::this_thread::sleep_for(100ms);
    return Ms(clicked, ending->at);
}

void BM_Exit(benchmark::State& state)
try {
    e2e::XClient x(std::getenv("DISPLAY"));
    std::vector<double> game, reference;
    for (auto _ : state) {
        for (int round = 0; round < kExitRounds; ++round) {
            game.push_back(ExitGameOnce(x));
            reference.push_back(ExitReferenceOnce(x));
        }
        state.SetIterationTime(Median(game) / 1000);
    }
    state.counters["vusk_ms"] = Median(game);
    state.counters["ref_full_ms"] = Median(reference);
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}

// The first pure red pixels of the headline show that the victory's blinking has begun.
int RedPixelsOfHeadline(e2e::XClient& x, e2e::WindowId window, int scale)
{
    const e2e::Image shot = x.Screenshot(window);
    int red = 0;
    for (int y = 2 * scale; y < 80 * scale; y += scale)
        for (int xx = 74 * scale; xx < 690 * scale && xx < shot.width; xx += scale)
            red += shot.At(xx, y) == e2e::RGB{255, 0, 0};
    return red;
}

bench::ThreadTimes MeasureCpu(const Child& child, std::chrono::seconds span)
{
    const bench::ThreadTimes before = child.CpuTimes();
    std::this_thread::sleep_for(span);
    return bench::Since(before, child.CpuTimes());
}

// One whole game with real X input at the scale of the argument: idle with the river looping, the
// fifteen moves, the victory with its scatter, the Exit button; measuring CPU on the way and the peak
// memory at the end, and writing where the memory lies just before Exit.
void BM_WholeGame(benchmark::State& state)
{
    // The moves of a shortest solution, as (sheep, free cell).
    constexpr int kMoves[15][2] = {{2, 3}, {4, 2}, {5, 4}, {3, 5}, {1, 3}, {0, 1}, {2, 0}, {4, 2},
                                   {6, 4}, {5, 6}, {3, 5}, {1, 3}, {2, 1}, {4, 2}, {3, 4}};
    const int n = static_cast<int>(state.range(0));
    e2e::XClient x(std::getenv("DISPLAY"));
    bench::Environment env = kAudio;
    env.emplace_back("VUSK_SCALE", std::to_string(n));
    for (auto _ : state) {
        Child game({Game()}, env, LogPath());
        const auto window = x.FindWindow(kGameTitle);
        if (!window) {
            state.SkipWithError("no vusk window");
            return;
        }
        std::this_thread::sleep_for(1s);
        const bench::ThreadTimes idle = MeasureCpu(game, 10s);
        ReportThreads("idle 10 s", idle);

        const int redBefore = RedPixelsOfHeadline(x, *window, n);
        for (const auto& move : kMoves)
            for (const int cell : move)
                x.Click(*window, n * (2 + 106 * cell + 53), n * (2 + 150 + 60));
        std::optional<Clock::time_point> blinking;
        const auto giveUp = Clock::now() + 60s;
        while (!blinking && Clock::now() < giveUp) {
            if (RedPixelsOfHeadline(x, *window, n) > redBefore + 200)
                blinking = Clock::now();
            else
                std::this_thread::sleep_for(20ms);
        }
        if (!blinking) {
            state.SkipWithError("the game was not solved");
            return;
        }
        // The headline shows on Timer1's first tick; its ninth, 4 s later, starts the 146 scatter
        // ticks of 100 ms. Ten seconds well inside them:
        std::this_thread::sleep_until(*blinking + 4500ms);
        const bench::ThreadTimes scatter = MeasureCpu(game, 10s);
        ReportThreads("scatter 10 s", scatter);
        std::this_thread::sleep_until(*blinking + 4000ms + 14600ms + 500ms);
        bench::WriteMappings(game.Pid(), LogDir() + "/mappings_whole_game_scale" + std::to_string(n) + ".txt");

        x.Press(*window, n * (2 + 184 + 37), n * (2 + 408 + 12));
        const auto clicked = Clock::now();
        x.Release(*window, n * (2 + 184 + 37), n * (2 + 408 + 12));
        const auto ending = game.WaitEnd(kPatience);
        if (!ending) {
            state.SkipWithError("vusk did not end after Exit");
            return;
        }
        state.SetIterationTime(Ms(clicked, ending->at) / 1000);
        state.counters["idle_main_ms"] = idle.mainMs;
        state.counters["idle_process_ms"] = idle.totalMs;
        state.counters["scatter_main_ms"] = scatter.mainMs;
        state.counters["scatter_process_ms"] = scatter.totalMs;
        state.counters["exit_ms"] = Ms(clicked, ending->at);
        state.counters["peak_rss_mb"] = static_cast<double>(ending->usage.ru_maxrss) / 1024;
    }
    // What the game must hold whatever it does: figured from the assets it is built from.
    const bench::Content content = bench::FigureContent(VUSK_ASSETS_DIR);
    state.counters["content_mb"] = static_cast<double>(content.pictureBytes + content.riverBytes) / (1 << 20);
    state.counters["content_pictures_mb"] = static_cast<double>(content.pictureBytes) / (1 << 20);
    state.counters["content_river_mb"] = static_cast<double>(content.riverBytes) / (1 << 20);
}

// The floor of an animation: the direct-SDL scene repainted at 10 Hz.
void BM_ReferenceTicker(benchmark::State& state)
{
    e2e::XClient x(std::getenv("DISPLAY"));
    for (auto _ : state) {
        Child ticker({REF_TICKER_EXE, "12"}, {}, LogPath());
        if (!x.FindWindow("reference ticker")) {
            state.SkipWithError("no reference ticker window");
            return;
        }
        std::this_thread::sleep_for(1s);
        const bench::ThreadTimes t = MeasureCpu(ticker, 10s);
        ReportThreads("reference ticker 10 s", t);
        ticker.WaitEnd(kPatience);
        state.SetIterationTime(t.totalMs / 1000);
        state.counters["cpu_ms"] = t.totalMs;
    }
}

// The floor of a looping sound: the least mixer program playing a river-length loop.
void BM_ReferenceRiver(benchmark::State& state)
{
    e2e::XClient x(std::getenv("DISPLAY"));
    for (auto _ : state) {
        Child river({REF_FULL_EXE, "river", "12"}, kAudio, LogPath());
        if (!x.FindWindow("reference")) {
            state.SkipWithError("no reference window");
            return;
        }
        std::this_thread::sleep_for(1s);
        const bench::ThreadTimes t = MeasureCpu(river, 10s);
        ReportThreads("reference river 10 s", t);
        river.WaitEnd(kPatience);
        state.SetIterationTime(t.totalMs / 1000);
        state.counters["main_ms"] = t.mainMs;
        state.counters["process_ms"] = t.totalMs;
    }
}

BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceScale2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameMappings)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeGame)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceTicker)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceRiver)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "process_bench: needs an X display in DISPLAY (bench/run starts one)\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
