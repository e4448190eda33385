/* Pacing benchmark helper, preloaded into loftan: whenever loftan sends its framebuffer to the
   display (SDL_UpdateWindowSurface or SDL_UpdateWindowSurfaceRects), appends the monotonic wall
   time and the process's CPU time (both in nanoseconds) and the number of window rows sent to
   the file named by LOFTAN_PRESENT_LOG, so a script can see when each frame reached the X
   server and tell a cleared work area or a prompt box from a flight step. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef struct {
  int x, y, w, h;
} SDL_Rect;
typedef struct {
  unsigned int flags;
  void* format;
  int w, h;
} SDL_SurfaceHead; /* the leading fields of SDL_Surface */

static void* Real(const char* name) {
  void* real = dlsym(RTLD_NEXT, name);
  if (real == NULL) abort();
  return real;
}

static long long Nanoseconds(clockid_t clock) {
  struct timespec now;
  clock_gettime(clock, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void Log(int rows) {
  static int log_fd = -2; /* -2: not opened yet, -1: no log */
  if (log_fd == -2) {
    const char* path = getenv("LOFTAN_PRESENT_LOG");
    log_fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }
  if (log_fd < 0) return;
  char line[80];
  const int length = snprintf(line, sizeof line, "%lld %lld %d\n", Nanoseconds(CLOCK_MONOTONIC),
                              Nanoseconds(CLOCK_PROCESS_CPUTIME_ID), rows);
  if (write(log_fd, line, (size_t)length) != length) log_fd = -1;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real_update)(SDL_Window*) = NULL;
  static SDL_SurfaceHead* (*get_surface)(SDL_Window*) = NULL;
  if (real_update == NULL) {
    *(void**)&real_update = Real("SDL_UpdateWindowSurface");
    *(void**)&get_surface = Real("SDL_GetWindowSurface");
  }
  const int result = real_update(window);
  const SDL_SurfaceHead* surface = get_surface(window);
  Log(surface ? surface->h : 0);
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real_update)(SDL_Window*, const SDL_Rect*, int) = NULL;
  if (real_update == NULL) *(void**)&real_update = Real("SDL_UpdateWindowSurfaceRects");
  const int result = real_update(window, rects, count);
  int rows = 0;
  for (int i = 0; i < count; ++i) rows += rects[i].h;
  Log(rows);
  return result;
}
