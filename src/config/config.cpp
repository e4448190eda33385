// The loftan.ini reader: four small routines whose exact steps are the file format, a file
// type that reads the real file or bytes in memory, and InitConfig, which turns the reader's
// outcome into the configuration error or the run-time read error.
#include "config/config.h"

#include "config/diagnosis.h"
#include "main/globals.h"
#include "platform/console/crt.h"
#include "platform/console/runtime.h"
#include "platform/system/file.h"
#include "util/mycrt.h"

namespace loftan {
namespace {

constexpr const char* kConfigFileName = "loftan.ini";  // the bare name: the current directory
constexpr std::string_view kConfigErrorLine =
    "LOFTAN: Configuration error. Please consult the manual.";
constexpr int kConfigErrorStatus = 333;  // the OS sees 77
constexpr int kReadPastEndError = 100;   // the run-time error of a read with no byte left

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kSemicolon = ';';

constexpr std::string_view kFirstKey = "CURSOR = ";
constexpr std::string_view kSecondKey = "OUND = ";  // its S is the lead byte, never tested
constexpr int kFirstKeyLength = 9;
constexpr int kSecondKeyLength = 7;
static_assert(kFirstKey.size() == kFirstKeyLength && kSecondKey.size() == kSecondKeyLength);

// Any of these ends the separator run; it stands in for the S of SOUND.
constexpr bool IsLeadByte(char c) {
  return c == '(' || c == ')' || c == ',' || c == '.' || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

bool IsCursorShape(char c) { return UpCase(c) == 'H' || UpCase(c) == 'V'; }

bool IsSoundSwitch(char c) { return UpCase(c) == 'Y' || UpCase(c) == 'N'; }

ConfigOutcome ReadErrorIn(ConfigOutcome outcome, ConfigField field, const myfile& f) {
  outcome.result = ConfigResult::kReadError;
  outcome.field = field;
  outcome.site = f.FailedSite();
  outcome.line = f.Line();
  outcome.bytes_read = f.Position();
  return outcome;
}

ConfigOutcome ConfigErrorAt(ConfigOutcome outcome, ConfigCheck check, const myfile& f) {
  outcome.check = check;
  // A check on a value runs after its line's CR (and perhaps its LF) was read.
  outcome.line = f.Line();
  outcome.bytes_read = f.Position();
  return outcome;
}

// Notes how the value routine went through its field: what came first of an empty field, a
// semicolon's line skip and an LF without a CR before it.
void NoteValue(ConfigOutcome& outcome, const myfile& f) {
  const myfile::Watch& watch = f.Watched();
  outcome.value_ended_at_cr = watch.last_was_cr;
  if (watch.first_was_cr) {
    outcome.value_event = ValueEvent::kEmpty;
  } else if (watch.semicolon >= 0 && (watch.bare_lf < 0 || watch.semicolon < watch.bare_lf)) {
    outcome.value_event = ValueEvent::kSemicolon;
  } else if (watch.bare_lf >= 0) {
    outcome.value_event = ValueEvent::kBareLf;
  } else {
    outcome.value_event = ValueEvent::kPlain;
  }
}

void AppendHex4(ShortString& text, unsigned value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) text.Append(kDigits[(value >> shift) & 0xFu]);
}

}  // namespace

myfile::myfile(std::string_view bytes)
    : bytes_(bytes.data()), size_(static_cast<std::int64_t>(bytes.size())) {}

myfile::~myfile() { Close(); }

bool myfile::Open(const char* name) {
  Close();
  std::int64_t size = 0;
  const int fd = file::OpenExisting(name, &size);
  if (fd == file::kNoFile) return false;
  fd_ = fd;
  bytes_ = nullptr;
  size_ = size;
  position_ = 0;
  failed_site_ = ReadSite::kNone;
  buffer_length_ = 0;
  buffer_next_ = 0;
  return true;
}

void myfile::Close() {
  if (fd_ >= 0) file::Close(fd_);
  fd_ = -1;
}

bool myfile::Refill() {
  const int got = file::Read(fd_, buffer_, kBufferSize);
  if (got <= 0) return false;
  buffer_length_ = got;
  buffer_next_ = 0;
  return true;
}

bool myfile::Read(char& c, ReadSite site) {
  if (Failed()) return false;
  bool got = false;
  if (bytes_ != nullptr) {
    if (position_ < size_) {
      c = bytes_[position_];
      got = true;
    }
  } else if (fd_ >= 0 && (buffer_next_ < buffer_length_ || Refill())) {
    // The buffer only saves system calls; the reader still takes one byte at a time.
    c = buffer_[buffer_next_++];
    got = true;
  }
  if (!got) {
    failed_site_ = site;
    return false;
  }
  if (site == ReadSite::kReadStrC) {
    if (watch_.first < 0) {
      watch_.first = position_;
      watch_.first_was_cr = c == kCr;
    }
    if (c == kSemicolon && watch_.semicolon < 0) watch_.semicolon = position_;
    if (c == kLf && watch_.bare_lf < 0) watch_.bare_lf = position_;
    watch_.last_was_cr = c == kCr;
  }
  ++position_;
  if (c == kLf) ++lines_ended_;
  return true;
}

void IgnoreToEol(myfile& f) {
  char c = 0;
  // The first read has no end test before it.
  for (;;) {
    if (!f.Read(c, ReadSite::kIgnoreToEol)) return;
    if (c == kLf || f.Eof()) return;
  }
}

ShortString ReadStrN(myfile& f, int n) {
  ShortString result;
  for (int count = 0; count < n; ++count) {
    char c = 0;
    if (!f.Read(c, ReadSite::kReadStrN)) return result;
    // Only the first byte of the call starts a line skip, CR and semicolon alike.
    if ((c == kCr || c == kSemicolon) && count == 0) {
      IgnoreToEol(f);
      if (f.Failed()) return result;
    }
    result.Append(c);  // the short-string limit drops bytes past the 255th
  }
  return result;
}

char ReadStrC(myfile& f, char terminator) {
  char last = 0;
  // Only whether a byte is the call's first matters, so a flag stands in for a counter that a
  // long file could overflow.
  bool first = true;
  for (;;) {
    char c = 0;
    if (!f.Read(c, ReadSite::kReadStrC)) return last;
    // Unlike ReadStrN: a CR skips only as the first byte, a semicolon wherever it stands.
    if ((c == kCr && first) || c == kSemicolon) {
      IgnoreToEol(f);
      if (f.Failed()) return last;
    }
    if (c != terminator) last = c;
    first = false;
    if (c == terminator || f.Eof()) return last;
  }
}

ConfigOutcome ReadConfig(myfile& f) {
  ConfigOutcome outcome;  // a configuration error until the end is reached

  outcome.key_line = f.Line();
  outcome.key = ReadStrN(f, kFirstKeyLength);
  if (f.Failed()) return ReadErrorIn(outcome, ConfigField::kFirstKey, f);
  if (UpStr(outcome.key) != kFirstKey) return ConfigErrorAt(outcome, ConfigCheck::kFirstKey, f);

  outcome.key_line = f.Line();
  f.StartWatch();
  outcome.cursor = ReadStrC(f, kCr);
  NoteValue(outcome, f);
  if (f.Failed()) return ReadErrorIn(outcome, ConfigField::kCursorValue, f);
  if (!IsCursorShape(outcome.cursor)) return ConfigErrorAt(outcome, ConfigCheck::kCursorValue, f);
  if (f.Eof()) return ConfigErrorAt(outcome, ConfigCheck::kEndsAfterCursor, f);

  // No end test here: a file that ends before the lead byte is a read error.
  bool line_started = false;
  for (;;) {
    char c = 0;
    if (!f.Read(c, ReadSite::kSeparator)) return ReadErrorIn(outcome, ConfigField::kSeparator, f);
    // A semicolon anywhere, or a # first, makes the rest of a line a comment to a person.
    if (c == kLf) {
      outcome.lead_in_comment = false;
      line_started = false;
    } else if (c != ' ' && c != '\t' && c != kCr) {
      if (c == kSemicolon || (c == '#' && !line_started)) outcome.lead_in_comment = true;
      line_started = true;
    }
    if (IsLeadByte(c)) {
      outcome.lead = c;
      break;
    }
  }

  outcome.key_line = f.Line();
  outcome.key = ReadStrN(f, kSecondKeyLength);
  if (f.Failed()) return ReadErrorIn(outcome, ConfigField::kSecondKey, f);
  if (UpStr(outcome.key) != kSecondKey) return ConfigErrorAt(outcome, ConfigCheck::kSecondKey, f);

  outcome.key_line = f.Line();
  f.StartWatch();
  outcome.sound = ReadStrC(f, kCr);
  NoteValue(outcome, f);
  if (f.Failed()) return ReadErrorIn(outcome, ConfigField::kSoundValue, f);
  if (!IsSoundSwitch(outcome.sound)) return ConfigErrorAt(outcome, ConfigCheck::kSoundValue, f);
  if (f.Eof()) return ConfigErrorAt(outcome, ConfigCheck::kEndsAfterSound, f);

  outcome.result = ConfigResult::kAccepted;
  return outcome;
}

ShortString ReadErrorLocation(ConfigField field, ReadSite site) {
  ShortString text;
  AppendHex4(text, static_cast<unsigned>(field));
  text.Append(':');
  AppendHex4(text, static_cast<unsigned>(site));
  return text;
}

void Halty() {
  ConsoleWriteLine(kConfigErrorLine);
  Halt(kConfigErrorStatus);
}

bool InitConfig() {
  myfile f;
  if (!f.Open(kConfigFileName)) {
    const std::string_view diagnosis = DiagnoseOpen(file::LastOpenFailure());
    NoteStopCause(
        {.kind = StopKind::kConfigNotOpened, .file = kConfigFileName, .diagnosis = diagnosis});
    for (int i = 0; i < LanguageCount(); ++i) {
      NoteDiagnosisIn(LanguageAt(i), DiagnoseOpen(file::LastOpenFailure(), LanguageAt(i)));
    }
    file::ReportDiagnosis(diagnosis);
    Halty();
  }
  const ConfigOutcome outcome = ReadConfig(f);
  // Nothing reads the file again.
  f.Close();
  switch (outcome.result) {
    case ConfigResult::kAccepted: break;
    case ConfigResult::kConfigError:
    case ConfigResult::kReadError: {
      const ConfigDiagnosis diagnosis = Diagnose(outcome);
      NoteStopCause({.kind = StopKind::kConfigFormat,
                     .file = kConfigFileName,
                     .diagnosis = diagnosis.view()});
      for (int i = 0; i < LanguageCount(); ++i) {
        NoteDiagnosisIn(LanguageAt(i), Diagnose(outcome, LanguageAt(i)).view());
      }
      file::ReportDiagnosis(diagnosis.view());
      if (outcome.result == ConfigResult::kConfigError) Halty();
      RunError(kReadPastEndError, ReadErrorLocation(outcome.field, outcome.site));
    }
  }
  CursorShape = outcome.cursor;
  SoundYN = outcome.sound;
  return true;
}

}  // namespace loftan
