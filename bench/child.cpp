// Child: posix_spawn, a pidfd for the exact moment of the end, wait4 for rusage, /proc for CPU.
#include "child.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace bench {
namespace {

// The descriptor number the shim writes to in the child.
constexpr int kPresentFd = 200;

// A hang-up counts as readable too, since poll then also returns a positive number. FirstPresent
// relies on this to notice a child that ended without a frame. A signal that interrupts poll is
// not taken for a timeout.
bool Readable(int fd, std::chrono::milliseconds timeout)
{
    pollfd p{fd, POLLIN, 0};
    int rc;
    do
        rc = poll(&p, 1, static_cast<int>(timeout.count()));
    while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// Returns an empty string when the file cannot be opened, which is how callers notice that a
// process or thread has gone from /proc.
std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

Child::Child(const std::vector<std::string>& argv, const Environment& env, const std::string& log, bool reportPresent)
{
    // The map keeps one value a name, so an entry of `env` replaces the inherited one instead of
    // standing beside it.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        vars[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env)
        vars[name] = value;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0)
        throw std::runtime_error("cannot open " + log + ": " + std::strerror(errno));
    // The child runs these actions in the order they are added, before the program starts. Its
    // input is /dev/null, and its output and errors share one log descriptor opened for appending.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, logFd, 1);
    posix_spawn_file_actions_adddup2(&actions, logFd, 2);
    int pipeFds[2] = {-1, -1};
    if (reportPresent) {
        // Both ends close on exec, so the child keeps only the copy made at kPresentFd. A read end
        // left open there would be a needless leak into the measured program.
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kPresentFd); // dup2 clears CLOEXEC
        // Set after `env` has been merged, so this value wins over one given by the caller.
        vars["VUSK_BENCH_PRESENT_FD"] = std::to_string(kPresentFd);
    }

    std::vector<std::string> envStrings;
    for (const auto& [name, value] : vars)
        envStrings.push_back(name + "=" + value);
    // The pointers go straight into the strings, so each list of strings must be complete first: a
    // later push_back could move them. Both arrays end with a null pointer, as exec expects.
    std::vector<char*> envp, args;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (std::string& s : argvCopy)
        args.push_back(s.data());
    args.push_back(nullptr);

    // Taken before the spawn, so that start-up times include creating the process.
    FStarted = Clock::now();
    // posix_spawn does not search PATH, so argv[0] must be a path. It returns the error number
    // itself, which is why the message below uses rc and not errno.
    const int rc = posix_spawn(&FPid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(logFd);
    // The parent must give up its write end. Otherwise the pipe would never report its end, and
    // FirstPresent would wait out the whole timeout for a child that died early.
    if (reportPresent)
        close(pipeFds[1]);
    if (rc != 0) {
        if (reportPresent)
            close(pipeFds[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    FPresentFd = pipeFds[0];
    // The pidfd becomes readable when the process ends, so WaitEnd can wait with a timeout, which
    // wait4 does not offer.
    FPidFd = static_cast<int>(syscall(SYS_pidfd_open, FPid, 0));
    if (FPidFd < 0)
        throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
}

Child::~Child()
{
    if (!FEnding)
        Kill();
    if (FPresentFd >= 0)
        close(FPresentFd);
    close(FPidFd);
}

std::optional<Child::Present> Child::FirstPresent(std::chrono::milliseconds timeout)
{
    if (FPresentFd < 0 || !Readable(FPresentFd, timeout))
        return std::nullopt;
    // Filled by the shim in one write: {5000000000, 42500000} means the clock at 5 s and 42.5 ms
    // of CPU time. Reading consumes the report, so a second call does not get it again.
    std::int64_t ns[2] = {0, 0};
    if (read(FPresentFd, ns, sizeof ns) != static_cast<ssize_t>(sizeof ns))
        return std::nullopt; // ended without presenting
    // steady_clock is CLOCK_MONOTONIC, the shim's clock.
    return Present{Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns[0]))),
                   static_cast<double>(ns[1]) / 1e6};
}

std::optional<Ending> Child::WaitEnd(std::chrono::milliseconds timeout)
{
    // A process can be reaped only once, so the first ending is kept and handed out again.
    if (FEnding)
        return FEnding;
    if (!Readable(FPidFd, timeout))
        return std::nullopt;
    Ending ending;
    // Taken before wait4, so the time of reaping is not counted. The pidfd has already shown the
    // end, so wait4 does not have to wait for it.
    ending.at = Clock::now();
    wait4(FPid, &ending.status, 0, &ending.usage);
    FEnding = ending;
    return FEnding;
}

bool Child::WaitStopped(std::chrono::milliseconds timeout) const
{
    const auto giveUp = Clock::now() + timeout;
    const std::string stat = "/proc/" + std::to_string(FPid) + "/stat";
    while (Clock::now() < giveUp) {
        // The state follows the command's closing parenthesis.
        const std::string line = ReadFirstLine(stat);
        // The command name may itself contain parentheses, hence the search from the right. In "42
        // (vusk) T 1" the parenthesis is at 8 and the state at 10.
        const auto paren = line.rfind(')');
        if (paren == std::string::npos || paren + 2 >= line.size())
            return false;
        if (line[paren + 2] == 'T')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

Ending Child::Kill()
{
    // After reaping, the system may give the pid to another process, so no signal is sent once the
    // ending is known.
    if (!FEnding) {
        kill(FPid, SIGKILL);
        WaitEnd(std::chrono::hours(1));
    }
    return *FEnding;
}

ThreadTimes Child::CpuTimes() const
{
    ThreadTimes times;
    const std::string taskDir = "/proc/" + std::to_string(FPid) + "/task";
    DIR* dir = opendir(taskDir.c_str());
    if (dir == nullptr)
        return times;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = taskDir + "/" + entry->d_name;
        const std::string schedstat = ReadFirstLine(task + "/schedstat");
        // A thread can end between the listing and this read; it is then left out.
        if (schedstat.empty())
            continue;
        // stoull stops at the first space, so only the first field counts, the time on the CPU:
        // "2500000 700 12" gives 2.5 ms.
        const double ms = static_cast<double>(std::stoull(schedstat)) / 1e6;
        const int tid = std::stoi(entry->d_name);
        const ThreadTime thread{tid, ReadFirstLine(task + "/comm"), ms};
        times.totalMs += ms;
        // The main thread's id equals the process id. readdir promises no order, so this thread is
        // put in front explicitly.
        if (tid == FPid) {
            times.mainMs = ms;
            times.threads.insert(times.threads.begin(), thread);
        } else {
            times.threads.push_back(thread);
        }
    }
    closedir(dir);
    return times;
}

// A thread new in `after` counts with its whole time: {10: 5 ms} then {10: 8 ms, 11: 2 ms} gives
// 3, 2 and a total of 5. The total is summed from these differences, because subtracting the
// totals would also subtract the time of threads that have ended.
ThreadTimes Since(const ThreadTimes& before, const ThreadTimes& after)
{
    ThreadTimes d;
    d.mainMs = after.mainMs - before.mainMs;
    for (const ThreadTime& t : after.threads) {
        double earlier = 0;
        for (const ThreadTime& b : before.threads)
            if (b.tid == t.tid)
                earlier = b.ms;
        d.threads.push_back(ThreadTime{t.tid, t.name, t.ms - earlier});
        d.totalMs += t.ms - earlier;
    }
    return d;
}

} // namespace bench
