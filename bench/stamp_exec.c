/* Pacing benchmark helper: starts a program with the monotonic time of its start, in
   nanoseconds, in LOFTAN_START_NS, so bench/present_clock.c can tell how long the program took
   to show its first picture.   stamp_exec PROGRAM [ARG...] */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: stamp_exec PROGRAM [ARG...]\n");
    return 2;
  }
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%lld", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  setenv("LOFTAN_START_NS", stamp, 1);
  execvp(argv[1], argv + 1);
  perror(argv[1]);
  return 127;
}
