/* Pacing benchmark helper, preloaded into loftan: whenever loftan sends its framebuffer to the
   display (SDL_UpdateWindowSurface or SDL_UpdateWindowSurfaceRects), appends the monotonic wall
   time and the process's CPU time (both in nanoseconds) and the number of window rows sent to
   the file named by LOFTAN_PRESENT_LOG, so a script can see when each frame reached the X
   server and tell a cleared work area or a prompt box from a flight step. The first frame that
   is not all black (the program's first picture) also writes its time after LOFTAN_START_NS
   (the monotonic time bench/stamp_exec.c took just before starting loftan), in milliseconds,
   to LOFTAN_PRESENT_LOG.first. */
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
  int pitch;
  void* pixels;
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

/* Once the first picture has been seen, frames are no longer looked at (it would cost CPU). */
static int seen_picture = 0;

static void NotePicture(const SDL_SurfaceHead* surface, const SDL_Rect* rects, int count,
                        long long wall_ns) {
  if (seen_picture || surface == NULL || surface->pixels == NULL) return;
  const SDL_Rect whole = {0, 0, surface->w, surface->h};
  if (rects == NULL) {
    rects = &whole;
    count = 1;
  }
  const int bytes_per_pixel = surface->w > 0 ? surface->pitch / surface->w : 4;
  for (int i = 0; i < count && !seen_picture; ++i) {
    for (int y = rects[i].y; y < rects[i].y + rects[i].h && !seen_picture; ++y) {
      const unsigned char* row = (const unsigned char*)surface->pixels + (long)y * surface->pitch;
      for (int x = rects[i].x * bytes_per_pixel; x < (rects[i].x + rects[i].w) * bytes_per_pixel;
           ++x) {
        /* Black is 0 in every channel; the alpha byte of 32-bit pixels may be anything. */
        if (bytes_per_pixel == 4 && x % 4 == 3) continue;
        if (row[x] != 0) {
          seen_picture = 1;
          break;
        }
      }
    }
  }
  if (!seen_picture) return;
  const char* start = getenv("LOFTAN_START_NS");
  const char* log = getenv("LOFTAN_PRESENT_LOG");
  if (start == NULL || log == NULL) return;
  char path[4096];
  snprintf(path, sizeof path, "%s.first", log);
  FILE* out = fopen(path, "w");
  if (out == NULL) return;
  fprintf(out, "%.3f\n", (double)(wall_ns - atoll(start)) / 1e6);
  fclose(out);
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
  const long long wall_ns = Nanoseconds(CLOCK_MONOTONIC);
  const SDL_SurfaceHead* surface = get_surface(window);
  Log(surface ? surface->h : 0);
  NotePicture(surface, NULL, 0, wall_ns);
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real_update)(SDL_Window*, const SDL_Rect*, int) = NULL;
  static SDL_SurfaceHead* (*get_surface)(SDL_Window*) = NULL;
  if (real_update == NULL) {
    *(void**)&real_update = Real("SDL_UpdateWindowSurfaceRects");
    *(void**)&get_surface = Real("SDL_GetWindowSurface");
  }
  const int result = real_update(window, rects, count);
  const long long wall_ns = Nanoseconds(CLOCK_MONOTONIC);
  int rows = 0;
  for (int i = 0; i < count; ++i) rows += rects[i].h;
  Log(rows);
  if (!seen_picture) NotePicture(get_surface(window), rects, count, wall_ns);
  return result;
}
