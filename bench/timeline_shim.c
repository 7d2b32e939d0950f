/* LD_PRELOAD shim for measuring only: writes a timeline of a program's start-up, one line a step. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

/* The file named by VUSK_BENCH_TIMELINE receives lines "<ms since exec> <process CPU ms> <thread>
 * <step>", the exec time being VUSK_BENCH_T0 (seconds since the epoch, as bash's EPOCHREALTIME). Each
 * step is the entry (">") or the return ("<") of a library call that marks it. The first
 * SDL_UpdateWindowSurface ends the timeline, and the program with it. */

static FILE* out;
/* Milliseconds since the epoch, converted from seconds in Start: "12.5" becomes 12500. It stays 0
   until then, but Step writes nothing before out is open, so no line is ever reckoned from that 0. */
static double t0;

/* Uses the real-time clock because t0 is an epoch time; a monotonic clock counts from another zero
   and could not be subtracted from it. With t0 at 12500, a reading of 12 s and 750000000 ns gives
   250. */
static double WallMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6 - t0;
}

/* This clock sums the CPU time of all threads in the process, so between two lines it can grow by
   more than the wall time does. Where it grows by much less, the step was mostly waiting. */
static double CpuMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void Step(const char* format, ...)
{
    /* With no timeline open this returns at once, so the wrappers can call Step unconditionally
       and then merely forward their calls. */
    if (out == NULL)
        return;
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(out, "%.3f %.3f %ld %s\n", WallMs(), CpuMs(), (long)syscall(SYS_gettid), text);
}

/* Runs while the dynamic loader initialises the libraries, before main. Both variables must be
   set; if either is missing, out stays NULL and nothing is recorded. */
__attribute__((constructor)) static void Start(void)
{
    const char* path = getenv("VUSK_BENCH_TIMELINE");
    const char* start = getenv("VUSK_BENCH_T0");
    if (path == NULL || start == NULL)
        return;
    t0 = atof(start) * 1e3;
    /* Append mode keeps the lines of earlier runs, so several starts can share one file. */
    out = fopen(path, "a");
    /* Line buffering hands each line to the system as it ends, so the steps so far survive a
       crash. The mode has to be set before the first write to the stream, hence before Step. */
    if (out != NULL)
        setvbuf(out, NULL, _IOLBF, 0);
    Step("libraries loaded");
}

/* Looks the function up once per wrapper and keeps it in a static pointer. RTLD_NEXT searches only
   the objects loaded after this one; a default lookup could find the wrapper itself and recurse
   without end. The function must already be declared for __typeof__, and since the macro expands
   to a declaration and a statement, it belongs at the top of a function body. */
#define REAL(name)                                                                                             \
    static __typeof__(name)* real_##name;                                                                      \
    if (real_##name == NULL)                                                                                   \
        *(void**)&real_##name = dlsym(RTLD_NEXT, #name)

/* These types stay incomplete because the wrappers only pass their pointers on, which spares the
   shim the libraries' headers. */
typedef struct SDL_Window SDL_Window;
typedef struct SDL_Surface SDL_Surface;
typedef struct SDL_RWops SDL_RWops;
typedef struct TTF_Font TTF_Font;
typedef struct FcConfig FcConfig;
typedef struct FcPattern FcPattern;
typedef struct FcFontSet FcFontSet;
typedef struct FcCharSet FcCharSet;

int SDL_Init(uint32_t flags);
int SDL_Init(uint32_t flags)
{
    REAL(SDL_Init);
    /* The flags are printed in hex, so calls for different subsystems can be told apart: 0x20
       gives "> SDL_Init 20". */
    Step("> SDL_Init %x", flags);
    const int rc = real_SDL_Init(flags);
    Step("< SDL_Init %x", flags);
    return rc;
}

int SDL_InitSubSystem(uint32_t flags);
int SDL_InitSubSystem(uint32_t flags)
{
    REAL(SDL_InitSubSystem);
    Step("> SDL_InitSubSystem %x", flags);
    const int rc = real_SDL_InitSubSystem(flags);
    Step("< SDL_InitSubSystem %x", flags);
    return rc;
}

int TTF_Init(void);
int TTF_Init(void)
{
    REAL(TTF_Init);
    Step("> TTF_Init");
    const int rc = real_TTF_Init();
    Step("< TTF_Init");
    return rc;
}

TTF_Font* TTF_OpenFontIndexRW(SDL_RWops* src, int freesrc, int size, long index);
TTF_Font* TTF_OpenFontIndexRW(SDL_RWops* src, int freesrc, int size, long index)
{
    REAL(TTF_OpenFontIndexRW);
    /* Logged under the same name as TTF_OpenFont below, so the timeline shows a font being opened
       but not through which of the two functions. */
    Step("> TTF_OpenFont");
    TTF_Font* face = real_TTF_OpenFontIndexRW(src, freesrc, size, index);
    Step("< TTF_OpenFont");
    return face;
}

TTF_Font* TTF_OpenFont(const char* file, int size);
TTF_Font* TTF_OpenFont(const char* file, int size)
{
    REAL(TTF_OpenFont);
    Step("> TTF_OpenFont");
    TTF_Font* face = real_TTF_OpenFont(file, size);
    Step("< TTF_OpenFont");
    return face;
}

/* The library takes the colour as a struct of four bytes by value. A uint32_t stands in for it,
   which relies on a calling convention that passes both alike, as x86-64 Linux does. */
SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* face, const char* text, uint32_t color);
SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* face, const char* text, uint32_t color)
{
    REAL(TTF_RenderUTF8_Blended);
    Step("> TTF_RenderUTF8_Blended");
    SDL_Surface* s = real_TTF_RenderUTF8_Blended(face, text, color);
    Step("< TTF_RenderUTF8_Blended");
    return s;
}

int FcConfigBuildFonts(FcConfig* config);
int FcConfigBuildFonts(FcConfig* config)
{
    REAL(FcConfigBuildFonts);
    Step("> FcConfigBuildFonts");
    const int rc = real_FcConfigBuildFonts(config);
    Step("< FcConfigBuildFonts");
    return rc;
}

FcFontSet* FcFontSort(FcConfig* config, FcPattern* p, int trim, FcCharSet** csp, int* result);
FcFontSet* FcFontSort(FcConfig* config, FcPattern* p, int trim, FcCharSet** csp, int* result)
{
    REAL(FcFontSort);
    Step("> FcFontSort");
    FcFontSet* set = real_FcFontSort(config, p, trim, csp, result);
    Step("< FcFontSort");
    return set;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags);
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags)
{
    REAL(SDL_CreateWindow);
    Step("> SDL_CreateWindow");
    SDL_Window* window = real_SDL_CreateWindow(title, x, y, w, h, flags);
    Step("< SDL_CreateWindow");
    return window;
}

/* The icon goes to the server as pieces of a property of thousands of items. */
int XChangeProperty(void* display, unsigned long window, unsigned long property, unsigned long type, int format,
                    int mode, const unsigned char* data, int items);
int XChangeProperty(void* display, unsigned long window, unsigned long property, unsigned long type, int format,
                    int mode, const unsigned char* data, int items)
{
    REAL(XChangeProperty);
    const int rc = real_XChangeProperty(display, window, property, type, format, mode, data, items);
    /* Smaller properties, such as titles and hints, are forwarded without a line: 1023 items write
       nothing, 1024 do. Only the return is marked, and as Xlib buffers requests, it tells when the
       data was queued, not when the server had it. */
    if (items >= 1024)
        Step("< XChangeProperty (icon)");
    return rc;
}

void SDL_ShowWindow(SDL_Window* window);
void SDL_ShowWindow(SDL_Window* window)
{
    REAL(SDL_ShowWindow);
    Step("> SDL_ShowWindow");
    real_SDL_ShowWindow(window);
    Step("< SDL_ShowWindow");
}

SDL_Surface* SDL_GetWindowSurface(SDL_Window* window);
SDL_Surface* SDL_GetWindowSurface(SDL_Window* window)
{
    REAL(SDL_GetWindowSurface);
    static int calls;
    /* Only the first call is logged; later ones would repeat for every frame. The answer is kept
       in a variable because calls has already moved on when the return line is due. */
    const int first = calls++ == 0;
    if (first)
        Step("> SDL_GetWindowSurface");
    SDL_Surface* s = real_SDL_GetWindowSurface(window);
    if (first)
        Step("< SDL_GetWindowSurface");
    return s;
}

int Mix_OpenAudioDevice(int frequency, uint16_t format, int channels, int chunksize, const char* device, int changes);
int Mix_OpenAudioDevice(int frequency, uint16_t format, int channels, int chunksize, const char* device, int changes)
{
    REAL(Mix_OpenAudioDevice);
    Step("> Mix_OpenAudioDevice");
    const int rc = real_Mix_OpenAudioDevice(frequency, format, channels, chunksize, device, changes);
    Step("< Mix_OpenAudioDevice");
    return rc;
}

int SDL_UpdateWindowSurface(SDL_Window* window);
int SDL_UpdateWindowSurface(SDL_Window* window)
{
    REAL(SDL_UpdateWindowSurface);
    Step("> SDL_UpdateWindowSurface");
    const int rc = real_SDL_UpdateWindowSurface(window);
    Step("< SDL_UpdateWindowSurface");
    /* The stream is closed first because _exit flushes no stdio buffers. _exit also skips exit
       handlers and destructors, so shutdown adds nothing to the run, and the status is 0 whatever
       rc holds. Without a timeline the program carries on and gets rc as usual. */
    if (out != NULL) {
        fclose(out);
        _exit(0);
    }
    return rc;
}
