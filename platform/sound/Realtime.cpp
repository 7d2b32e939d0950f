// Real-time scheduling of a sound thread: sched_setscheduler, else SDL's rtkit request.
#include "Realtime.h"

#include <SDL.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vcl {
namespace {

// Below PulseAudio's (5 and up) and PipeWire's (88) threads: the server drains, we fill.
constexpr int kRealtimePriority = 4;

} // namespace

long KernelThreadId()
{
    return syscall(SYS_gettid);
}

void ScheduleInRealTime(long thread)
{
    sched_param param{};
    param.sched_priority = kRealtimePriority;
    if (sched_setscheduler(static_cast<pid_t>(thread), SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0)
        SDL_LinuxSetThreadPriorityAndPolicy(thread, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_RR);
}

} // namespace vcl
