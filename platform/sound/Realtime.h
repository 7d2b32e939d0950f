// Real-time scheduling for the threads that feed a sound device, as sound servers have for theirs.
#pragma once

namespace vcl {

// The calling thread's id as the kernel knows it.
long KernelThreadId();

// Moves the thread (of this process) to round-robin real-time scheduling just below the sound
// servers' own threads: directly where the process may, else through SDL, which asks rtkit on a
// desktop. Where neither may, the thread keeps its scheduling; a late thread then risks a dropout.
void ScheduleInRealTime(long thread);

} // namespace vcl
