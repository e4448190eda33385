// The screen every in-process benchmark starts a flight from: graphics open on the headless
// platform, the frame drawn and the work area cleared, sound off.
#pragma once

#include <cstdint>

#include "main/globals.h"
#include "platform/kernel/graph.h"
#include "screen/screen.h"

namespace loftan {

inline void OpenBenchScreen() {
  graph::ResetForTest();
  std::int16_t driver = kDetect;
  std::int16_t mode = 0;
  InitGraph(driver, mode, "");
  SoundYN = 'N';
  IscrtEkr();
  BrisiEkran();
}

}  // namespace loftan
