// The main program: start-up in its fixed order, then the endless loop of shots, each a
// velocity prompt, an angle prompt and a flight. It ends only through Halt (Escape, a bad
// configuration, graphics that did not open, Ctrl-Break).
#include "main/loftan.h"

#include <string_view>

#include "base/extended.h"
#include "config/config.h"
#include "entry/convert.h"
#include "entry/line_entry.h"
#include "main/globals.h"
#include "platform/kernel/graph.h"
#include "screen/screen.h"

namespace loftan {
namespace {

constexpr std::string_view kVelocityPrompt = "Unesite brzinu (m/s, <ESC> za izlaz): ";
constexpr std::string_view kAnglePrompt = "Unesite ugao (\xF8, <ESC> za izlaz): ";
constexpr std::string_view kDriverPath = "\\bp\\bgi";
// Refused although it converts.
constexpr std::string_view kRefusedAngle = "90";

void ShotReset() {
  x = 0;
  y = 0;
  vox = 0;
  voy = 0;
  current.Init();
  ch = 0;
  chrs.Clear();
}

void ReadVelocity() {
  for (;;) {
    Poruka(kVelocityPrompt);
    PlaceCursor();
    ReadLine();
    v = TextToLong(chrs, &cd);
    ch = 0;
    chrs.Clear();
    if (cd == 0) return;
  }
}

void ReadAngle() {
  for (;;) {
    Poruka(kAnglePrompt);
    PlaceCursor();
    ReadLine();
    const Extended value = TextToReal(chrs, &cd);
    if (!StoreReal48(value, &angle)) {
      // Too large for the angle's format: refused like a text that does not convert.
      angle = Real48{};
      cd = static_cast<std::int16_t>(chrs.size() + 1);
    }
    if (cd == 0 && chrs != kRefusedAngle) return;  // chrs keeps the text for the status line
    ch = 0;
    chrs.Clear();
  }
}

}  // namespace

void LoftanMain() {
  GlobalX = 0;
  GlobalY = 0;
  if (!InitConfig()) Halty();

  grDriver = kDetect;
  InitGraph(grDriver, grMode, kDriverPath);

  IscrtEkr();
  BrisiEkran();
  Iscrt(0);

  for (;;) {
    ShotReset();
    ReadVelocity();
    ReadAngle();
    BrisiEkran();
    Flight();
  }
}

}  // namespace loftan
