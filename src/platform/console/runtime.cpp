// Process exit for the whole program, and the run-time error line.
#include "platform/console/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/short_string.h"
#include "platform/backend.h"
#include "platform/console/crt.h"

namespace loftan {
namespace {

constexpr std::size_t kDiagnosisCapacity = 1024;  // more than any diagnosis the program makes

StopCause last_cause;
char diagnosis_text[kDiagnosisCapacity] = {};

}  // namespace

void NoteStopCause(const StopCause& cause) {
  last_cause = cause;
  const std::size_t length = std::min(cause.diagnosis.size(), kDiagnosisCapacity);
  std::copy_n(cause.diagnosis.data(), length, diagnosis_text);
  last_cause.diagnosis = std::string_view(diagnosis_text, length);
}

const StopCause& LastStopCause() { return last_cause; }

void Halt(int status) {
  backend::Record(backend::TraceEvent::Exit(status));
  backend::Finish(status);
  std::fflush(nullptr);
  // The OS keeps the low 8 bits; masking here says so instead of relying on it.
  std::exit(status & 0xFF);
}

void RunError(int code, std::string_view location) {
  ShortString line("Runtime error ");
  // The error number as three decimal digits.
  line.Append(static_cast<char>('0' + code / 100 % 10));
  line.Append(static_cast<char>('0' + code / 10 % 10));
  line.Append(static_cast<char>('0' + code % 10));
  line.Append(" at ");
  line.Append(location);
  line.Append('.');
  ConsoleWriteLine(line);
  Halt(code);
}

}  // namespace loftan
