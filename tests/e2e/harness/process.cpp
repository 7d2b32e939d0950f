// Process: fork and exec with captured output, exit status polling, and clean-up of the child.
#include "harness/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts a child program with fork and exec, collects its output in an unlinked temporary file,
// and follows it until it is reaped. The constructor returns only once exec has succeeded or
// failed, which it learns through a close-on-exec pipe. WaitExit and Kill are where a running
// child is reaped, and both store the result in exit_; Running, Signal and the destructor build on
// them. Once exit_ is set, the pid is no longer waited for or signalled.
extern char** environ;

namespace e2e {
namespace {

// WaitExit looks at the child this often, so it can overrun its timeout by about one interval:
// with 12 ms it looks at roughly 0, 5, 10 and 15 ms, then gives up.
constexpr std::chrono::milliseconds kReapPollInterval{5};

int OpenOutputFile() {
    // An empty TMPDIR counts as unset. mkostemp then replaces the X's inside path itself, so the
    // later unlink names the real file.
    const char* tmpdir = std::getenv("TMPDIR");
    std::string path = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
                       "/vusk-e2e-output-XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot create a temporary file in " + path + ": " +
                                 std::strerror(errno));
    }
    // Unlinked at once, so that nothing is left behind even when the test is killed.
    unlink(path.c_str());
    return fd;
}

// Drops inherited entries that extra overrides, then adds extra without its earlier duplicates:
// A=1 followed by A=2 leaves only A=2. Each name from extra thus appears once, and the child
// cannot pick up a stale value.
std::vector<std::string> MergedEnvironment(const Environment& extra) {
    std::vector<std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const auto& [key, value] : extra) {
            overridden = overridden || key == name;
        }
        if (!overridden) {
            merged.push_back(entry);
        }
    }
    for (std::size_t i = 0; i < extra.size(); ++i) {
        bool later = false;
        for (std::size_t j = i + 1; j < extra.size(); ++j) {
            later = later || extra[j].first == extra[i].first;
        }
        if (!later) {
            merged.push_back(extra[i].first + "=" + extra[i].second);
        }
    }
    return merged;
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until exec. The closing null is the end mark that exec requires.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Exit code 3 gives 3, death by SIGKILL gives -9. Exit codes are never negative, so the two cannot
// be confused.
int DecodeStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace

Process::Process(std::vector<std::string> argv, const Environment& env,
                 const std::vector<int>& inherited_fds) {
    if (argv.empty()) {
        throw std::invalid_argument("Process needs a program to run");
    }
    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<std::string> env_strings = MergedEnvironment(env);
    std::vector<char*> child_argv = PointersTo(argv);
    std::vector<char*> child_envp = PointersTo(env_strings);
    output_fd_ = OpenOutputFile();
    const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int exec_status[2];
    if (null_fd < 0 || pipe2(exec_status, O_CLOEXEC) != 0) {
        // Saved first, since the close calls may overwrite errno.
        const int error = errno;
        close(output_fd_);
        if (null_fd >= 0) close(null_fd);
        throw std::runtime_error(std::string("cannot prepare to start ") + argv[0] + ": " +
                                 std::strerror(error));
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died between fork and
        // prctl, the child has a new parent by now and leaves here.
        if (getppid() != parent) _exit(126);
        dup2(null_fd, STDIN_FILENO);
        // Both streams share one open file and so one write position, which keeps their output in
        // the order written. The copies made by dup2 do not close on exec, while the originals do.
        dup2(output_fd_, STDOUT_FILENO);
        dup2(output_fd_, STDERR_FILENO);
        for (const int fd : inherited_fds) {
            fcntl(fd, F_SETFD, 0);
        }
        // The program is looked up on the test's own PATH; a PATH given in env reaches the child
        // but does not steer this search.
        execvpe(child_argv[0], child_argv.data(), child_envp.data());
        const int error = errno;
        (void)!write(exec_status[1], &error, sizeof error);
        _exit(127);
    }
    const int fork_error = errno;
    close(null_fd);
    // The parent must give up its write end, or the read below would never see the pipe close
    // after a successful exec.
    close(exec_status[1]);
    if (pid_ < 0) {
        close(exec_status[0]);
        close(output_fd_);
        throw std::runtime_error(std::string("cannot fork to start ") + argv[0] + ": " +
                                 std::strerror(fork_error));
    }
    // The status pipe closes on a successful exec and carries errno when exec failed.
    int exec_error = 0;
    ssize_t got;
    do {
        got = read(exec_status[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    close(exec_status[0]);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        // The child is already exiting. It is reaped here because the destructor does not run for
        // an object whose constructor throws.
        waitpid(pid_, nullptr, 0);
        close(output_fd_);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(exec_error));
    }
}

Process::~Process() {
    Kill();
    close(output_fd_);
}

std::optional<int> Process::WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A child can be reaped only once, so the stored result answers later calls. The deadline is
    // tested after waitpid, so even a zero timeout looks once.
    while (!exit_) {
        int status = 0;
        const pid_t got = waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            exit_ = DecodeStatus(status);
        } else if (got < 0 && errno != EINTR) {
            throw std::runtime_error("waitpid failed: " + std::string(std::strerror(errno)));
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(kReapPollInterval);
        }
    }
    return exit_;
}

bool Process::Running() {
    return !WaitExit(std::chrono::milliseconds{0}).has_value();
}

void Process::Signal(int signal_number) {
    // A child not yet reaped keeps its pid, so the signal cannot reach an unrelated process that
    // was given the same number.
    if (Running()) {
        kill(pid_, signal_number);
    }
}

void Process::Kill() {
    if (!Running()) {
        return;
    }
    kill(pid_, SIGKILL);
    int status = 0;
    // Blocks until the child is gone, starting over when a signal interrupts. If the child ended
    // by itself just before the kill, its own status is what gets stored.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exit_ = DecodeStatus(status);
}

std::string Process::Output() const {
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // pread leaves the file position alone. The child writes through the same open file, so a
        // plain read with a seek would move the place where its next output lands.
        const ssize_t got = pread(output_fd_, buffer, sizeof buffer, offset);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    return text;
}

}  // namespace e2e
