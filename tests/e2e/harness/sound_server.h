// SoundServer: a private PulseAudio or PipeWire desktop sound server for one test, with a null sink.
//
//   e2e::SoundServer server(e2e::SoundServerKind::PulseAudio);
//   e2e::Recorder recorder(server);                     // the sink's monitor, as the player hears it
//   e2e::Process game({VUSK_EXE}, xvfb.SdlEnvironment(server.ClientEnvironment()));
//
// Everything lives in a folder of its own (mktemp -d): sockets, configuration, the session bus of
// PipeWire's session manager. Parallel tests never share a server, and a client given
// ClientEnvironment() finds this server and no other.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/process.h"

namespace e2e {

enum class SoundServerKind {
    PulseAudio, // pulseaudio with a null sink, or with no sink at all
    PipeWire,   // pipewire, wireplumber and pipewire-pulse with a null sink; without a sink, pipewire
                // and wireplumber alone (pipewire-pulse would make a null sink of its own)
};

const char* Name(SoundServerKind kind);

class SoundServer {
public:
    // The sink every test records; the client's default sink when there is one.
    static constexpr const char* kSink = "vusk_out";
    static constexpr int kRateHz = 44100;

    // Starts the server and returns once a client can play to its default sink (or, without a sink,
    // once the server and its session manager answer). The graph and the sink run at kRateHz, so
    // that what a client plays at that rate reaches the sink unresampled. Throws std::runtime_error
    // with the servers' logs when it cannot.
    explicit SoundServer(SoundServerKind kind, bool withSink = true,
                         std::chrono::milliseconds startupTimeout = std::chrono::seconds{30});
    // Stops every process of the server and removes its folder.
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    SoundServerKind Kind() const { return kind_; }
    bool HasSink() const { return withSink_; }
    // The variables that point a client at this server: XDG_RUNTIME_DIR, PULSE_RUNTIME_PATH,
    // PULSE_CLIENTCONFIG (no autospawn), PIPEWIRE_RUNTIME_DIR, the session bus.
    Environment ClientEnvironment() const;
    // Ends every process of the server at once (SIGKILL), as a crash would; the folder stays.
    void Kill();
    // Starts the server again in the same folder, as Restart would after a crash.
    void Start();
    // Stops every process of the server where it stands (SIGSTOP), as a hung server would, and lets
    // them go on (SIGCONT). Clients stay connected; whatever they send waits in the sockets.
    void Freeze();
    void Thaw();
    // What the server's processes have written so far, for failure messages.
    std::string Log() const;
    // The server's running processes (for measuring what they cost).
    std::vector<int> Pids() const;

private:
    void StartProcesses();
    void WaitReady();
    std::unique_ptr<Process> Spawn(std::vector<std::string> argv);
    // Runs a client tool of the server to its end; its exit code and output.
    std::pair<int, std::string> RunTool(std::vector<std::string> argv) const;

    SoundServerKind kind_;
    bool withSink_;
    std::chrono::milliseconds startupTimeout_;
    std::string dir_;
    std::unique_ptr<Process> bus_; // PipeWire's session manager needs a session bus
    std::vector<std::unique_ptr<Process>> processes_; // running
    std::vector<std::unique_ptr<Process>> ended_;     // killed, kept for their logs
};

} // namespace e2e
