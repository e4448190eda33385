// Process exit for the whole program, and the run-time error line.
#include "platform/console/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "base/catalogue_table.h"
#include "base/short_string.h"
#include "platform/backend.h"
#include "platform/console/crt.h"

namespace loftan {
namespace {

constexpr std::size_t kDiagnosisCapacity = 1024;  // more than any diagnosis the program makes

// A diagnosis kept, with its length.
struct Kept {
  char text[kDiagnosisCapacity] = {};
  std::size_t length = 0;

  std::string_view Keep(std::string_view diagnosis) {
    length = std::min(diagnosis.size(), kDiagnosisCapacity);
    std::copy_n(diagnosis.data(), length, text);
    return {text, length};
  }
  std::string_view view() const { return {text, length}; }
};

StopCause last_cause;
Kept diagnosis_text;
// English, then each catalogue's language.
Kept diagnosis_in[catalogue::kMaxCatalogues + 1];

}  // namespace

void NoteStopCause(const StopCause& cause) {
  last_cause = cause;
  last_cause.diagnosis = diagnosis_text.Keep(cause.diagnosis);
}

const StopCause& LastStopCause() { return last_cause; }

void NoteDiagnosisIn(Language language, std::string_view diagnosis) {
  const int index = language.catalogue + 1;
  if (index >= 0 && index < static_cast<int>(std::size(diagnosis_in))) {
    diagnosis_in[index].Keep(diagnosis);
  }
}

std::string_view DiagnosisIn(Language language) {
  const int index = language.catalogue + 1;
  return index >= 0 && index < static_cast<int>(std::size(diagnosis_in))
             ? diagnosis_in[index].view()
             : std::string_view();
}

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
