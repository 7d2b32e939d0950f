/* LD_PRELOAD shim for measuring only: reports when a program first presents its window surface. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef int (*UpdateFn)(SDL_Window*);

/* The descriptor named by VUSK_BENCH_PRESENT_FD receives two 8-byte counts of nanoseconds once
 * SDL_UpdateWindowSurface has returned for the first time (the frame is then on the X server, since
 * SDL syncs with the server after putting the image): the CLOCK_MONOTONIC time, and the CPU time
 * the whole process has used so far. With VUSK_BENCH_AT_PRESENT=exit the program then ends at once
 * (a profile of the start-up alone); with =stop it stops itself, so that its memory can be read as
 * it is at the first frame. */
int SDL_UpdateWindowSurface(SDL_Window* window)
{
    static UpdateFn real = NULL;
    static int reported = 0;
    if (real == NULL)
        *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"); /* ISO C has no cast for it */
    const int rc = real(window);
    if (!reported) {
        reported = 1;
        const char* fd = getenv("VUSK_BENCH_PRESENT_FD");
        if (fd != NULL) {
            struct timespec now, cpu;
            clock_gettime(CLOCK_MONOTONIC, &now);
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            const int64_t ns[2] = {(int64_t)now.tv_sec * 1000000000 + now.tv_nsec,
                                   (int64_t)cpu.tv_sec * 1000000000 + cpu.tv_nsec};
            const ssize_t written = write(atoi(fd), ns, sizeof ns);
            (void)written; /* a bench that has gone away wants nothing more */
        }
        const char* then = getenv("VUSK_BENCH_AT_PRESENT");
        if (then != NULL && then[0] == 'e')
            _exit(0);
        if (then != NULL && then[0] == 's')
            raise(SIGSTOP);
    }
    return rc;
}
