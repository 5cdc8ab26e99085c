// Preloaded into the real program by bench/game-frames: notes when every SDL_GL_SwapWindow
// returns (CLOCK_MONOTONIC nanoseconds) and writes them at exit to the file that
// HEAPFALL_SWAP_TIMES_FILE names, so builds without a frame log of their own are measured
// the same way from outside.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;

enum { kMaxSwaps = 1 << 20 };
static long long swaps[kMaxSwaps];
static size_t count = 0;

static void WriteSwaps(void) {
    const char* file = getenv("HEAPFALL_SWAP_TIMES_FILE");
    FILE* out = file ? fopen(file, "w") : NULL;
    if (!out) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        fprintf(out, "%lld\n", swaps[i]);
    }
    fclose(out);
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*real)(SDL_Window*) = NULL;
    if (!real) {
        real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        atexit(WriteSwaps);
    }
    real(window);
    if (count < kMaxSwaps) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        swaps[count++] = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    }
}
