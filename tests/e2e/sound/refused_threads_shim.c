/* Preloaded into the game: some thread starts fail, as they do under a tight address-space limit.
   VUSK_REFUSE_THREADS=opener: every thread that a thread other than the main one starts (the first
   is the one the sound opener starts for an open); =main-after-first: every thread the main thread
   starts after its first (the font lookup's), the sound opener's among them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

typedef int (*Create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    static atomic_int started_by_main;
    const char* refuse = getenv("VUSK_REFUSE_THREADS");
    const int by_main = syscall(SYS_gettid) == getpid();
    if (refuse != NULL && strcmp(refuse, "opener") == 0 && !by_main)
        return EAGAIN;
    if (refuse != NULL && strcmp(refuse, "main-after-first") == 0 && by_main && atomic_fetch_add(&started_by_main, 1) >= 1)
        return EAGAIN;
    Create create;
    void* found = dlsym(RTLD_NEXT, "pthread_create");
    memcpy(&create, &found, sizeof create); /* POSIX lets a data pointer hold a function's address */
    return create(thread, attr, start, arg);
}
