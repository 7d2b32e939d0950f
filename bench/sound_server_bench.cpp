// The game's sound through private PulseAudio and PipeWire servers, against the least SDL2_mixer
// program (reference_sound) at the same buffer on SDL's own driver for that server: press to bleat
// heard, dropouts a minute with one core kept busy by another process (PulseAudio), breaks and the
// cycles the node had not finished in time over four whole minutes of river each, calm and with a
// core busy (PipeWire), the CPU the program and the server spend in 10 s of river, and the Exit
// click to the end of the process. The sink's monitor is recorded as in the tests (e2e::Recorder)
// and cut into sounds with the tests' matcher; PipeWire's profiler is read as pw-top reads it.
#include "audio_match.h"
#include "child.h"
#include "harness/graph_watch.h"
#include "harness/recorder.h"
#include "harness/sound_server.h"
#include "harness/x_client.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using namespace std::chrono_literals;

constexpr int kPresses = 10;
constexpr auto kIdle = 10s;
constexpr auto kBusy = 30s;
constexpr auto kPatience = 20s;
// What the game asks of each server for the river's queue: on PulseAudio 2048-frame requests (half
// a second queued), on PipeWire a 1024-frame quantum. The reference gets SDL's buffer of that size.
struct Setup {
    const char* name;
    e2e::SoundServerKind server;
    const char* sdlDriver;
    int referenceFrames;
    bool busyDropouts; // a minute's dropouts with a core busy here (PipeWire has its whole minutes)
};

const audio::Pcm& Clip(const char* file)
{
    static std::vector<std::pair<std::string, audio::Pcm>> loaded;
    for (const auto& [name, pcm] : loaded)
        if (name == file)
            return pcm;
    loaded.emplace_back(file, audio::LoadWav(std::string(VUSK_SOUNDS_DIR) + "/" + file));
    return loaded.back().second;
}

std::vector<audio::Segment> Heard(const e2e::Recorder& recorder, std::size_t from = 0)
{
    const std::vector<unsigned char> bytes = recorder.Bytes();
    return audio::Segments(audio::FromS16(bytes.data(), bytes.size()), from,
                           {{"river", &Clip("river.wav"), true}, {"bee", &Clip("bee.wav"), false},
                            {"mee", &Clip("mee.wav"), false}});
}

std::string LogPath()
{
    const char* dir = std::getenv("VUSK_BENCH_LOG_DIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/sound_server_bench.log";
}

// CPU time of every thread of the processes, from the scheduler's account.
double CpuMs(const std::vector<int>& pids)
{
    double ns = 0;
    for (const int pid : pids) {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (dir == nullptr)
            continue;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
            double run = 0;
            if (in >> run)
                ns += run;
        }
        closedir(dir);
    }
    return ns / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Breaks in a recording begun in the middle of the river: the starts of stretches that are no known
// sound from their beginning (a dropout shifts the river off its loop), and bleats cut short.
// The frames of the recording where a sound breaks: the start of anything unknown after a whole
// sound, the end of a bleat cut short.
std::vector<std::size_t> BreakFrames(const std::vector<audio::Segment>& heard)
{
    std::vector<std::size_t> breaks;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const audio::Segment& s = heard[i];
        if (i == 0 && s.name == "?")
            continue; // the river the recording came in on
        if (s.name == "?") {
            if (i == 0 || heard[i - 1].name != "?" || s.at > heard[i - 1].at + heard[i - 1].frames + 8)
                breaks.push_back(s.at);
        } else if (s.name != "river" && s.frames != Clip(s.name == "bee" ? "bee.wav" : "mee.wav").Frames()) {
            breaks.push_back(s.at + s.frames);
        }
    }
    return breaks;
}

int Dropouts(const std::vector<audio::Segment>& heard)
{
    return static_cast<int>(BreakFrames(heard).size());
}

struct Result {
    std::vector<double> latencies;
    double dropoutsPerMinute = 0;
    double cpuMs = 0;
    double serverCpuMs = 0;
};

// One program on a fresh server: presses, then idle, then idle with a core kept busy.
Result Measure(const Setup& setup, bool game)
{
    e2e::SoundServer server(setup.server);
    auto recorder = std::make_unique<e2e::Recorder>(server);
    bench::Environment env = server.ClientEnvironment();
    std::vector<std::string> argv;
    if (game) {
        env.emplace_back("SDL_AUDIODRIVER", "");
        argv = {VUSK_EXE};
    } else {
        env.emplace_back("SDL_AUDIODRIVER", setup.sdlDriver);
        argv = {REF_SOUND_EXE, std::to_string(setup.referenceFrames), std::string(VUSK_SOUNDS_DIR) + "/river.wav",
                std::string(VUSK_SOUNDS_DIR) + "/bee.wav", "120"};
    }
    e2e::XClient x(std::getenv("DISPLAY"));
    bench::Child child(argv, env, LogPath());
    const auto window = x.FindWindow(game ? "Z O D I" : "reference sound");
    if (!window)
        throw std::runtime_error(std::string(argv[0]) + " showed no window");
    if (!e2e::WaitUntil([&] { return !Heard(*recorder).empty(); }, kPatience))
        throw std::runtime_error(std::string(argv[0]) + " played nothing");

    // The moves of a shortest solution (the game), presses on the window (the reference).
    constexpr int kMoves[kPresses][2] = {{2, 3}, {4, 2}, {5, 4}, {3, 5}, {1, 3}, {0, 1}, {2, 0}, {4, 2}, {6, 4}, {5, 6}};
    std::vector<Clock::time_point> presses;
    for (const auto& move : kMoves) {
        if (game)
            x.Click(*window, 2 + 106 * move[0] + 53, 2 + 150 + 60);
        std::this_thread::sleep_for(300ms); // a player's pace
        const int px = game ? 2 + 106 * move[1] + 53 : 100;
        x.Move(*window, px, 212);
        presses.push_back(Clock::now());
        x.Press(*window, px, 212);
        x.Release(*window, px, 212);
        std::this_thread::sleep_for(1500ms);
    }
    // Each press's bleat: the first heard after it (a bleat lost to a dropout leaves its press out).
    Result result;
    std::vector<Clock::time_point> bleats;
    for (const audio::Segment& s : Heard(*recorder))
        if (s.name == "bee" || s.name == "mee")
            if (const auto left = recorder->LeftServerAt(s.at))
                bleats.push_back(*left);
    for (const Clock::time_point press : presses) {
        const auto heard = std::find_if(bleats.begin(), bleats.end(), [&](Clock::time_point b) { return b > press; });
        if (heard != bleats.end() && *heard - press < 1s)
            result.latencies.push_back(bench::Ms(press, *heard));
    }

    // The recorder's small pieces cost a server more than a game does: none while measuring CPU.
    recorder.reset();
    std::this_thread::sleep_for(1s);
    const double cpuBefore = CpuMs({child.Pid()}), serverBefore = CpuMs(server.Pids());
    std::this_thread::sleep_for(kIdle);
    result.cpuMs = CpuMs({child.Pid()}) - cpuBefore;
    result.serverCpuMs = CpuMs(server.Pids()) - serverBefore;

    if (!setup.busyDropouts)
        return result;
    recorder = std::make_unique<e2e::Recorder>(server);
    {
        bench::Child busy({"/bin/sh", "-c", "while :; do :; done"}, {}, LogPath());
        std::this_thread::sleep_for(kBusy);
    }
    result.dropoutsPerMinute = Dropouts(Heard(*recorder)) * (60.0 / std::chrono::duration<double>(kBusy).count());
    return result;
}

void Run(benchmark::State& state, const Setup& setup)
try {
    for (auto _ : state) {
        const Result vusk = Measure(setup, true);
        const Result ref = Measure(setup, false);
        std::fprintf(stderr, "%s: vusk latencies", setup.name);
        for (double l : vusk.latencies)
            std::fprintf(stderr, " %.1f", l);
        std::fprintf(stderr, "; reference");
        for (double l : ref.latencies)
            std::fprintf(stderr, " %.1f", l);
        std::fprintf(stderr, "\n");
        if (vusk.latencies.empty() || ref.latencies.empty())
            throw std::runtime_error("no bleat was heard");
        state.SetIterationTime(Median(vusk.latencies) / 1000);
        state.counters["vusk_latency_ms"] = Median(vusk.latencies);
        state.counters["vusk_latency_max_ms"] = *std::max_element(vusk.latencies.begin(), vusk.latencies.end());
        state.counters["ref_latency_ms"] = Median(ref.latencies);
        state.counters["ref_latency_max_ms"] = *std::max_element(ref.latencies.begin(), ref.latencies.end());
        state.counters["vusk_dropouts_per_min"] = vusk.dropoutsPerMinute;
        state.counters["ref_dropouts_per_min"] = ref.dropoutsPerMinute;
        state.counters["vusk_cpu_ms"] = vusk.cpuMs;
        state.counters["ref_cpu_ms"] = ref.cpuMs;
        state.counters["vusk_server_cpu_ms"] = vusk.serverCpuMs;
        state.counters["ref_server_cpu_ms"] = ref.serverCpuMs;
    }
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}

const Setup kPulseAudio{"PulseAudio", e2e::SoundServerKind::PulseAudio, "pulseaudio", 2048, true};
const Setup kPipeWire{"PipeWire", e2e::SoundServerKind::PipeWire, "pipewire", 1024, false};

void BM_SoundPulseAudio(benchmark::State& state)
{
    Run(state, kPulseAudio);
}

void BM_SoundPipeWire(benchmark::State& state)
{
    Run(state, kPipeWire);
}

// ---- Whole minutes of river on PipeWire, the game and SDL's driver side by side

constexpr auto kMinute = 60s;
constexpr int kMinutes = 4;

struct Minute {
    int breaks = 0;
    int unfinished = 0; // cycles its node had not finished when the sink took its turn (pw-top's ERR)
    // The recorder is a node of the same graph: a cycle it had not finished is a hole in the
    // recording that no program played.
    int recorderUnfinished = 0;
    int breaksAtRecorderMiss = 0;
};

// How near a break a missed cycle of the recorder must be to account for it: the recording's clock
// is read to within a cycle or two.
constexpr auto kRecorderMissWindow = 100ms;

// A minute of the river alone, one program on a fresh PipeWire with a null sink, recorded from the
// monitor; one core kept busy by another process when `busy`.
Minute RiverMinute(bool game, bool busy)
{
    e2e::SoundServer server(e2e::SoundServerKind::PipeWire);
    e2e::GraphWatch graph(server);
    e2e::Recorder recorder(server);
    bench::Environment env = server.ClientEnvironment();
    env.emplace_back("SDL_AUDIODRIVER", "pipewire");
    const std::vector<std::string> argv =
        game ? std::vector<std::string>{VUSK_EXE}
             : std::vector<std::string>{REF_SOUND_EXE, std::to_string(kPipeWire.referenceFrames),
                                        std::string(VUSK_SOUNDS_DIR) + "/river.wav",
                                        std::string(VUSK_SOUNDS_DIR) + "/bee.wav", "120"};
    e2e::XClient x(std::getenv("DISPLAY"));
    bench::Child child(argv, env, LogPath());
    if (!x.FindWindow(game ? "Z O D I" : "reference sound"))
        throw std::runtime_error(argv[0] + " showed no window");
    if (!e2e::WaitUntil([&] { return !Heard(recorder).empty(); }, kPatience))
        throw std::runtime_error(argv[0] + " played nothing");
    std::unique_ptr<bench::Child> hog;
    if (busy)
        hog = std::make_unique<bench::Child>(std::vector<std::string>{"/bin/sh", "-c", "while :; do :; done"},
                                             bench::Environment{}, LogPath());
    const std::size_t from = recorder.Frames();
    const Clock::time_point began = Clock::now();
    if (!recorder.WaitFrames(from + static_cast<std::size_t>(audio::kRateHz * kMinute.count()), kMinute + kPatience))
        throw std::runtime_error("the recording stopped: " + recorder.Log());
    const Clock::time_point ended = Clock::now();
    hog.reset();
    Minute minute;
    const std::vector<std::size_t> breaks = BreakFrames(Heard(recorder, from));
    minute.breaks = static_cast<int>(breaks.size());
    for (const e2e::GraphWatch::Miss& miss : graph.Unfinished(game ? "Vusk" : "Audio Stream"))
        minute.unfinished += miss.at >= began && miss.at <= ended;
    const std::vector<e2e::GraphWatch::Miss> recorderMisses = graph.Unfinished("pw-record");
    for (const e2e::GraphWatch::Miss& miss : recorderMisses)
        minute.recorderUnfinished += miss.at >= began && miss.at <= ended;
    for (const std::size_t at : breaks) {
        const Clock::time_point left = recorder.LeftServerAt(at).value_or(Clock::time_point{});
        minute.breaksAtRecorderMiss += std::ranges::any_of(recorderMisses, [&](const e2e::GraphWatch::Miss& miss) {
            return miss.at >= left - kRecorderMissWindow && miss.at <= left + kRecorderMissWindow;
        });
    }
    return minute;
}

void RiverMinutes(benchmark::State& state, bool busy)
try {
    for (auto _ : state) {
        Minute vusk, ref;
        int vuskBroken = 0, refBroken = 0;
        for (int run = 0; run < kMinutes; ++run) {
            const Minute v = RiverMinute(true, busy);
            const Minute r = RiverMinute(false, busy);
            std::fprintf(stderr,
                         "PipeWire minute %d%s: vusk %d breaks (%d where the recorder missed a cycle), %d late cycles; "
                         "reference %d breaks (%d), %d late cycles; the recorder missed %d and %d cycles\n",
                         run + 1, busy ? ", a core busy" : "", v.breaks, v.breaksAtRecorderMiss, v.unfinished, r.breaks,
                         r.breaksAtRecorderMiss, r.unfinished, v.recorderUnfinished, r.recorderUnfinished);
            for (auto [sum, one] : {std::pair{&vusk, &v}, std::pair{&ref, &r}}) {
                sum->breaks += one->breaks;
                sum->unfinished += one->unfinished;
                sum->recorderUnfinished += one->recorderUnfinished;
                sum->breaksAtRecorderMiss += one->breaksAtRecorderMiss;
            }
            vuskBroken += v.breaks > 0;
            refBroken += r.breaks > 0;
        }
        state.SetIterationTime(1);
        state.counters["vusk_breaks"] = vusk.breaks;
        state.counters["ref_breaks"] = ref.breaks;
        state.counters["vusk_runs_broken"] = vuskBroken;
        state.counters["ref_runs_broken"] = refBroken;
        state.counters["vusk_late_cycles"] = vusk.unfinished;
        state.counters["ref_late_cycles"] = ref.unfinished;
        state.counters["vusk_breaks_at_recorder_miss"] = vusk.breaksAtRecorderMiss;
        state.counters["ref_breaks_at_recorder_miss"] = ref.breaksAtRecorderMiss;
        state.counters["vusk_recorder_late_cycles"] = vusk.recorderUnfinished;
        state.counters["ref_recorder_late_cycles"] = ref.recorderUnfinished;
    }
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}

void BM_PipeWireMinutesCalm(benchmark::State& state)
{
    RiverMinutes(state, false);
}

void BM_PipeWireMinutesBusy(benchmark::State& state)
{
    RiverMinutes(state, true);
}

// ---- Exit through a server

constexpr int kExitRounds = 5;

// The Exit click (the game acts on the button's release) or the reference's ending press (a right
// press: halt, close the mixer, quit) to the end of the process, with the river playing and nothing
// recording it, as on a desktop.
double ExitOnce(const Setup& setup, const e2e::SoundServer& server, e2e::XClient& x, bool game)
{
    bench::Environment env = server.ClientEnvironment();
    std::vector<std::string> argv;
    if (game) {
        env.emplace_back("SDL_AUDIODRIVER", "");
        argv = {VUSK_EXE};
    } else {
        env.emplace_back("SDL_AUDIODRIVER", setup.sdlDriver);
        argv = {REF_SOUND_EXE, std::to_string(setup.referenceFrames), std::string(VUSK_SOUNDS_DIR) + "/river.wav",
                std::string(VUSK_SOUNDS_DIR) + "/bee.wav", "120"};
    }
    bench::Child child(argv, env, LogPath());
    const auto window = x.FindWindow(game ? "Z O D I" : "reference sound");
    if (!window)
        throw std::runtime_error(argv[0] + " showed no window");
    {
        e2e::Recorder recorder(server);
        if (!e2e::WaitUntil([&] { return !Heard(recorder).empty(); }, kPatience))
            throw std::runtime_error(argv[0] + " played nothing");
    }
    std::this_thread::sleep_for(1s);
    const int px = game ? 2 + 184 + 37 : 100, py = game ? 2 + 408 + 12 : 100;
    const auto button = game ? e2e::Button::Left : e2e::Button::Right;
    x.Move(*window, px, py);
    x.Press(*window, px, py, button);
    const Clock::time_point clicked = Clock::now();
    x.Release(*window, px, py, button);
    const auto ending = child.WaitEnd(kPatience);
    if (!ending)
        throw std::runtime_error(argv[0] + " did not end");
    // The game acts on the release; the reference on the press, a moment earlier.
    return bench::Ms(clicked, ending->at);
}

void Exits(benchmark::State& state, const Setup& setup)
try {
    e2e::SoundServer server(setup.server);
    e2e::XClient x(std::getenv("DISPLAY"));
    for (auto _ : state) {
        std::vector<double> vusk, ref;
        for (int round = 0; round < kExitRounds; ++round) {
            vusk.push_back(ExitOnce(setup, server, x, true));
            ref.push_back(ExitOnce(setup, server, x, false));
        }
        std::fprintf(stderr, "%s exit, ms: vusk", setup.name);
        for (const double ms : vusk)
            std::fprintf(stderr, " %.1f", ms);
        std::fprintf(stderr, "; reference");
        for (const double ms : ref)
            std::fprintf(stderr, " %.1f", ms);
        std::fprintf(stderr, "\n");
        state.SetIterationTime(Median(vusk) / 1000);
        state.counters["vusk_exit_ms"] = Median(vusk);
        state.counters["vusk_exit_max_ms"] = *std::max_element(vusk.begin(), vusk.end());
        state.counters["ref_exit_ms"] = Median(ref);
    }
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}

void BM_ExitPulseAudio(benchmark::State& state)
{
    Exits(state, kPulseAudio);
}

void BM_ExitPipeWire(benchmark::State& state)
{
    Exits(state, kPipeWire);
}

BENCHMARK(BM_SoundPulseAudio)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundPipeWire)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitPulseAudio)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitPipeWire)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipeWireMinutesCalm)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipeWireMinutesBusy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "sound_server_bench: needs an X display in DISPLAY (bench/run starts one)\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
