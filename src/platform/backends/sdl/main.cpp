// loftan: the program in its real window (SDL2), with the keyboard and the speaker.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "main/loftan.h"
#include "platform/console/crt.h"
#include "platform/backends/sdl/window.h"
#include "platform/system/streams.h"

int main() {
  // First: the X connection must never take the number of a closed standard stream.
  loftan::OpenStandardStreams();
  SDL_SetMainReady();
  loftan::sdl::PrepareSdl();
  loftan::crt::Start();
  loftan::LoftanMain();
}
