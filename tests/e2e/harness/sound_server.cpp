// SoundServer: the private folder, the servers' configuration, starting, waiting until ready, killing.
#include "harness/sound_server.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "harness/wait.h"

namespace e2e {
namespace {

// Runs one PulseAudio or PipeWire server in a temporary folder of its own. The constructor makes
// the folder, writes the configuration, starts a session bus for PipeWire, and then Start launches
// the servers and polls with client tools until they answer. Servers and tools share the variables
// from ClientEnvironment, which is how they meet at the same sockets. Running processes sit in
// processes_; Kill moves them to ended_, so Start can follow in the same folder and Log still has
// their output.
constexpr std::chrono::seconds kToolTimeout{10};

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path);
    out << text;
    // A failed open leaves the stream in its failed state too, so this one test covers both the
    // open and the write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string MakeFolder()
{
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; taken as it is, it would give "/vusk-sound-XXXXXX", a
    // folder in the root directory.
    std::string path = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/vusk-sound-XXXXXX";
    // mkdtemp writes the name it chose over the six X's, so it needs the string's own buffer, and
    // path then holds the real name.
    if (mkdtemp(path.data()) == nullptr)
        throw std::runtime_error("cannot create a folder for the sound server: " + std::string(std::strerror(errno)));
    return path;
}

// Only the native protocol (anonymous: the folder is private) and, when asked, the null sink.
std::string PulseScript(bool withSink)
{
    std::string script = "load-module module-native-protocol-unix auth-anonymous=1\n";
    // The sink is also made the default by name, because WaitReady looks for exactly that name in
    // the answer of pactl.
    if (withSink)
        script += std::string("load-module module-null-sink sink_name=") + SoundServer::kSink +
                  " rate=44100 channels=2 format=s16le\nset-default-sink " + SoundServer::kSink + "\n";
    return script;
}

// The graph at 44.1 kHz; a desktop's default quantum limits, also when PipeWire finds itself in a
// virtual machine (it would raise the least quantum to 1024 there); the null sink.
std::string PipeWireConf(bool withSink)
{
    // The rate is spelled out here and in PulseScript; both must stay equal to
    // SoundServer::kRateHz.
    std::string conf = "context.properties = {\n"
                       "    default.clock.rate = 44100\n"
                       "    default.clock.allowed-rates = [ 44100 ]\n"
                       "    vm.overrides = { default.clock.min-quantum = 16 }\n"
                       "}\n";
    if (withSink)
        conf += std::string("context.objects = [\n"
                            "    { factory = adapter\n"
                            "        args = {\n"
                            "            factory.name = support.null-audio-sink\n"
                            "            node.name = ") +
                SoundServer::kSink +
                "\n"
                "            media.class = Audio/Sink\n"
                "            object.linger = true\n"
                "            audio.position = [ FL FR ]\n"
                "            audio.rate = 44100\n"
                "        }\n"
                "    }\n"
                "]\n";
    return conf;
}

// No hardware: the only sink is the null one, whatever the machine has.
constexpr const char* kWirePlumberLua = "alsa_monitor.enabled = false\n"
                                        "v4l2_monitor.enabled = false\n"
                                        "libcamera_monitor.enabled = false\n";

} // namespace

const char* Name(SoundServerKind kind)
{
    return kind == SoundServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
}

// dir_ is made in the initialiser list, so the folder exists before the body writes into it. The
// configuration must be complete before Start, as the servers are pointed at it when they launch.
SoundServer::SoundServer(SoundServerKind kind, bool withSink, std::chrono::milliseconds startupTimeout)
    : kind_(kind), withSink_(withSink), startupTimeout_(startupTimeout), dir_(MakeFolder())
{
    // A constructor that throws gets no destructor call, so the catch block does the destructor's
    // work: processes first, then the bus, then the folder they use.
    try {
        WriteFile(dir_ + "/client.conf", "autospawn = no\n");
        if (kind_ == SoundServerKind::PulseAudio) {
            WriteFile(dir_ + "/server.pa", PulseScript(withSink_));
        } else {
            // Spawn sets XDG_CONFIG_HOME to the config folder here, which is how pipewire and
            // wireplumber come upon these two files.
            WriteFile(dir_ + "/config/pipewire/pipewire.conf.d/vusk.conf", PipeWireConf(withSink_));
            WriteFile(dir_ + "/config/wireplumber/main.lua.d/51-vusk.lua", kWirePlumberLua);
            // The bus is started once and kept out of processes_, so Kill, Freeze and Pids pass it
            // by and a later Start finds it still there.
            bus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + dir_ + "/bus"});
        }
        Start();
    } catch (...) {
        processes_.clear();
        bus_.reset();
        // With an error code remove_all reports a failure instead of throwing, so the exception
        // being handled is the one the caller gets.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        throw;
    }
}

SoundServer::~SoundServer()
{
    processes_.clear();
    ended_.clear();
    bus_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// Spawn builds on this list and RunTool uses it as it is, so a path changed here moves servers and
// clients together. PulseAudio gets the bus address too, though no bus is started for it.
Environment SoundServer::ClientEnvironment() const
{
    return {{"XDG_RUNTIME_DIR", dir_},
            {"PULSE_RUNTIME_PATH", dir_ + "/pulse"},
            {"PULSE_CLIENTCONFIG", dir_ + "/client.conf"},
            {"PULSE_SERVER", "unix:" + dir_ + "/pulse/native"},
            {"PIPEWIRE_RUNTIME_DIR", dir_},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_ + "/bus"}};
}

std::unique_ptr<Process> SoundServer::Spawn(std::vector<std::string> argv)
{
    Environment env = ClientEnvironment();
    // Only the servers get these: home, configuration and state all point into the folder, away
    // from the user's own settings.
    env.insert(env.end(), {{"HOME", dir_},
                           {"XDG_CONFIG_HOME", dir_ + "/config"},
                           {"XDG_STATE_HOME", dir_ + "/state"},
                           {"XDG_DATA_HOME", dir_ + "/data"},
                           {"PULSE_STATE_PATH", dir_ + "/pulse-state"},
                           {"DISPLAY", ""}});
    try {
        return std::make_unique<Process>(std::move(argv), env);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("the sound server could not be started (tools/install-deps installs "
                                             "pulseaudio, pipewire, wireplumber and dbus-daemon): ") +
                                 e.what());
    }
}

void SoundServer::StartProcesses()
{
    if (kind_ == SoundServerKind::PulseAudio) {
        // Without daemonizing, the process started here is the server itself, so signals and Pids
        // reach the right one. An idle time of -1 keeps it from quitting while no client is
        // connected.
        processes_.push_back(Spawn({"pulseaudio", "--daemonize=no", "--system=no", "-n", "-F", dir_ + "/server.pa",
                                    "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr"}));
        return;
    }
    processes_.push_back(Spawn({"pipewire"}));
    // wireplumber and pipewire-pulse are clients of this socket, so they must not start before it
    // is there. The file's existence is all that is checked; WaitReady finds out whether the
    // server answers.
    if (!WaitUntil([&] { return std::filesystem::exists(dir_ + "/pipewire-0"); }, startupTimeout_))
        throw std::runtime_error("pipewire did not open its socket; the log:\n" + Log());
    processes_.push_back(Spawn({"wireplumber"}));
    if (withSink_)
        processes_.push_back(Spawn({"pipewire-pulse"}));
}

std::pair<int, std::string> SoundServer::RunTool(std::vector<std::string> argv) const
{
    Process tool(std::move(argv), ClientEnvironment());
    const std::optional<int> code = tool.WaitExit(kToolTimeout);
    // A tool without an exit code within kToolTimeout yields -1, which WaitReady takes as not
    // ready, together with what it had written.
    return {code.value_or(-1), tool.Output()};
}

void SoundServer::WaitReady()
{
    // Kept outside the lambda so that the last answer is at hand for the timeout message.
    std::string said;
    auto ready = [&] {
        // A dead process cannot become ready, so this throws straight through WaitUntil instead of
        // using up the timeout.
        for (const auto& p : processes_)
            if (!p->Running())
                throw std::runtime_error(std::string(Name(kind_)) + " ended while starting; the log:\n" + Log());
        // No pipewire-pulse runs without a sink, so pactl would have nothing to talk to; the
        // session manager showing up among the clients is the sign instead.
        if (kind_ == SoundServerKind::PipeWire && !withSink_) {
            said = RunTool({"pw-cli", "ls", "Client"}).second;
            return said.find("\"WirePlumber\"") != std::string::npos;
        }
        auto [code, info] = RunTool({"pactl", "info"});
        said = info;
        if (code != 0)
            return false;
        // An answer alone is not enough, since the sink may not be the default yet. The newline
        // ends the name, so a sink called vusk_out2 would not match.
        return !withSink_ || info.find(std::string("Default Sink: ") + kSink + "\n") != std::string::npos;
    };
    // The deadline is checked between attempts, not within one: with 30 s allowed, a hanging tool
    // begun just before the end runs to about 40 s and the last attempt to about 50 s.
    if (!WaitUntil(ready, startupTimeout_))
        throw std::runtime_error(std::string(Name(kind_)) + " was not ready in time; it said:\n" + said +
                                 "\nthe log:\n" + Log());
}

// Expects processes_ to be empty, as it is at construction and after Kill; it adds to the list and
// does not clear it.
void SoundServer::Start()
{
    StartProcesses();
    WaitReady();
}

void SoundServer::Kill()
{
    for (auto& p : processes_) {
        p->Kill();
        ended_.push_back(std::move(p));
    }
    // The moves left null pointers behind, which Pids, Log and WaitReady would dereference.
    processes_.clear();
}

void SoundServer::Freeze()
{
    for (auto& p : processes_)
        p->Signal(SIGSTOP);
}

void SoundServer::Thaw()
{
    for (auto& p : processes_)
        p->Signal(SIGCONT);
}

std::vector<int> SoundServer::Pids() const
{
    std::vector<int> pids;
    for (const auto& p : processes_)
        pids.push_back(p->Pid());
    return pids;
}

std::string SoundServer::Log() const
{
    std::string log;
    // The killed processes come first, so the log of a restarted server reads in the order of its
    // runs.
    for (const auto& p : ended_)
        log += p->Output();
    for (const auto& p : processes_)
        log += p->Output();
    return log;
}

} // namespace e2e
