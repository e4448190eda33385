// loftan: the program in its real window (SDL2), with the keyboard and the speaker.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "main/loftan.h"
#include "platform/console/crt.h"
#include "platform/backends/sdl/window.h"
#include "platform/system/language.h"
#include "platform/system/streams.h"

int main() {
  // First: the X connection must never take the number of a closed standard stream.
  loftan::OpenStandardStreams();
  SDL_SetMainReady();
  loftan::sdl::PrepareSdl();
  // Our texts (a refused loftan.ini's diagnosis, for the launcher) in the user's language.
  loftan::SetLanguage(loftan::system::SystemLanguage());
  loftan::crt::Start();
  loftan::LoftanMain();
}
