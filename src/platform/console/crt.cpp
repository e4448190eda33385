// The console module over the backend: the keyboard buffer, Ctrl-Break, delay, speaker and
// console text. Backends only deliver keys and time; the rules live here, once.
#include "platform/console/crt.h"

#include <csignal>
#include <cstdio>
#include <deque>

#include "platform/backend.h"
#include "platform/console/runtime.h"

namespace loftan {
namespace {

constexpr int kBreakStatus = 255;
constexpr std::string_view kBreakEcho = "^C";

std::deque<std::uint8_t> key_buffer;
volatile std::sig_atomic_t break_pending = 0;

extern "C" void OnInterruptSignal(int) { break_pending = 1; }

void TraceKey(std::uint8_t code) { backend::Record(backend::TraceEvent::Key(code)); }

void WriteConsoleRaw(std::string_view text) {
  backend::Record(backend::TraceEvent::Console(text));
  backend::BeforeConsoleLine(text);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Ctrl-Break is acted on here: waiting keys are discarded, "^C" is echoed, and the program ends
// without leaving graphics.
void ActOnBreakIfPending() {
  if (!break_pending) return;
  key_buffer.clear();
  break_pending = 0;
  WriteConsoleRaw(kBreakEcho);
  Halt(kBreakStatus);
}

}  // namespace

bool KeyPressed() {
  backend::PollInput();
  return break_pending || !key_buffer.empty();
}

char ReadKey() {
  for (;;) {
    backend::PollInput();
    ActOnBreakIfPending();
    if (!key_buffer.empty()) {
      const std::uint8_t code = key_buffer.front();
      key_buffer.pop_front();
      TraceKey(code);
      return static_cast<char>(code);
    }
    backend::WaitInput();
  }
}

void Delay(std::uint16_t ms) {
  backend::Record(backend::TraceEvent::Delay(ms));
  if (ms == 0) return;
  backend::Delay(ms);
}

void Sound(std::uint16_t hz) {
  if (hz <= crt::kLowestHz) return;
  backend::Record(backend::TraceEvent::Sound(hz));
  backend::ToneOn(crt::kTimerHz / hz);
}

void NoSound() {
  backend::Record(backend::TraceEvent::NoSound());
  backend::ToneOff();
}

void ConsoleWriteLine(std::string_view text) {
  ActOnBreakIfPending();
  WriteConsoleRaw(text);
}

namespace crt {

void Start() { std::signal(SIGINT, OnInterruptSignal); }

void PushKey(std::uint8_t code) { key_buffer.push_back(code); }

void NoteBreak() { break_pending = 1; }

bool KeyWaiting() { return !key_buffer.empty(); }

bool BreakPending() { return break_pending != 0; }

void ResetForTest() {
  key_buffer.clear();
  break_pending = 0;
}

}  // namespace crt
}  // namespace loftan
