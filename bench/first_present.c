// Preloaded into the real program by bench/startup-frames: notes, once, when the first
// SDL_GL_SwapWindow has finished (CLOCK_MONOTONIC nanoseconds) in the file that
// HEAPFALL_FIRST_PRESENT_FILE names, so the program itself needs no hook.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*real)(SDL_Window*) = NULL;
    static int noted = 0;
    if (!real) {
        real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    real(window);
    if (!noted) {
        noted = 1;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const char* file = getenv("HEAPFALL_FIRST_PRESENT_FILE");
        FILE* out = file ? fopen(file, "w") : NULL;
        if (out) {
            fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
            fclose(out);
        }
    }
}
