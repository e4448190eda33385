// Placeholder until the headless runner lands.
#include "main/loftan.h"
#include "platform/crt.h"
int main() {
  loftan::crt::Start();
  loftan::LoftanMain();
}
