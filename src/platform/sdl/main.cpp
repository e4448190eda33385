// Placeholder until the SDL backend lands.
#include "main/loftan.h"
#include "platform/crt.h"
int main() {
  loftan::crt::Start();
  loftan::LoftanMain();
}
