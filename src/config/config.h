// The loftan.ini reader. Its format is defined by the reading routines themselves.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/short_string.h"

namespace loftan {

// Reads ./loftan.ini and sets CursorShape and SoundYN. Returns true, or ends the program.
bool InitConfig();
// "LOFTAN: Configuration error. Please consult the manual." and status 333.
[[noreturn]] void Halty();

// The part of the file the reader was in when a read found no byte: the first group of the
// run-time error location.
enum class ConfigField : std::uint8_t {
  kNone = 0,
  kFirstKey = 1,     // the 9 bytes of "CURSOR = "
  kCursorValue = 2,  // up to the CR after the cursor letter
  kSeparator = 3,    // the bytes between that CR and the lead byte
  kSecondKey = 4,    // the 7 bytes of "OUND = "
  kSoundValue = 5,   // up to the CR after the sound letter
};

// The read that found no byte: the second group of the run-time error location.
enum class ReadSite : std::uint8_t {
  kNone = 0,
  kReadStrN = 1,     // a byte of a key
  kReadStrC = 2,     // a byte of a value field
  kIgnoreToEol = 3,  // a byte of a skipped line
  kSeparator = 4,    // a byte of the separator run
};

// The configuration file, read strictly in order one byte at a time, without translation,
// from either ./loftan.ini or a span of bytes in memory. The first read that finds no byte
// fails and the failure sticks: every later read fails too, so callers check after each read
// and return at once.
class myfile {  // NOLINT: the reader's own name for its file type
 public:
  myfile() = default;  // nothing open: the first read fails
  explicit myfile(std::string_view bytes);
  ~myfile();
  myfile(const myfile&) = delete;
  myfile& operator=(const myfile&) = delete;

  // Opens name for reading and writing (it is never written). False when that fails, when it
  // is not a regular file, or when the file has no write permission bit at all (read-only even
  // for a user who could override it).
  bool Open(const char* name);
  void Close();

  // One byte into c; false (and c untouched) when no byte is left or the read fails.
  bool Read(char& c, ReadSite site);
  // The end test: the read position has reached the size of the file.
  bool Eof() const { return position_ >= size_; }

  bool Failed() const { return failed_site_ != ReadSite::kNone; }
  // What the value routine read since the last StartWatch, for the diagnosis: the position of
  // the first semicolon and of the first LF it read itself (not within a line skip), -1 for
  // none, and whether its last byte was a CR.
  void StartWatch() { watch_ = {}; }
  struct Watch {
    std::int64_t semicolon = -1;
    std::int64_t bare_lf = -1;
    std::int64_t first = -1;  // the position of its first byte
    bool first_was_cr = false;
    bool last_was_cr = false;
  };
  const Watch& Watched() const { return watch_; }
  // The line the read position is in, counting from 1 (a line ends at each LF read).
  int Line() const { return lines_ended_ + 1; }
  ReadSite FailedSite() const { return failed_site_; }
  std::int64_t Position() const { return position_; }

 private:
  static constexpr int kBufferSize = 512;

  bool Refill();

  const char* bytes_ = nullptr;  // the memory source, or null
  int fd_ = -1;                  // the file source, or -1
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  ReadSite failed_site_ = ReadSite::kNone;
  int lines_ended_ = 0;
  char buffer_[kBufferSize] = {};
  int buffer_length_ = 0;
  int buffer_next_ = 0;
  Watch watch_;
};

// Reads exactly n bytes; a CR or semicolon as the first byte also skips the rest of its line.
ShortString ReadStrN(myfile& f, int n);
// Reads up to terminator and returns the last byte before it (0 when there is none).
char ReadStrC(myfile& f, char terminator);
// Skips through the next LF, or to the end of the file.
void IgnoreToEol(myfile& f);

enum class ConfigResult : std::uint8_t { kAccepted, kConfigError, kReadError };

// The check a configuration error failed, for a message that says what to fix.
enum class ConfigCheck : std::uint8_t {
  kNone,
  kFirstKey,         // the first line does not start with "CURSOR = "
  kCursorValue,      // its letter is not H or V
  kEndsAfterCursor,  // nothing after the cursor line's CR
  kSecondKey,        // the sound line does not read "SOUND = "
  kSoundValue,       // its letter is not Y or N
  kEndsAfterSound,   // nothing after the sound line's CR (its LF is missing)
};

// How a value field was read, for the diagnosis.
enum class ValueEvent : std::uint8_t {
  kPlain,      // up to its CR, or to the end of the file, on one line
  kEmpty,      // a CR right after the key: the rest of the line skipped, the value byte 0
  kSemicolon,  // a semicolon skipped the rest of its line first; the value came from later on
  kBareLf,     // an LF came first, with no CR before it: the line ended with LF alone
};

struct ConfigOutcome {
  ConfigResult result = ConfigResult::kConfigError;
  char cursor = 0;                         // the cursor value as read, when it was reached
  char sound = 0;                          // the sound value as read, when it was reached
  ConfigField field = ConfigField::kNone;  // read error: where
  ReadSite site = ReadSite::kNone;
  ConfigCheck check = ConfigCheck::kNone;  // configuration error: which check failed
  int line = 0;                            // either error: the line the reader was in (from 1)

  // The reader's record of what it found, for a diagnosis true for the file at hand.
  ShortString key;              // the key read last (the failed one, on a key error)
  std::int64_t bytes_read = 0;  // how far the reader got
  int key_line = 0;             // the line the failed key or value began on
  ValueEvent value_event = ValueEvent::kPlain;  // of the value read last
  bool value_ended_at_cr = false;               // that value ended at its CR, not at the file's end
  char lead = 0;                                // the byte taken for the S of SOUND
  bool lead_in_comment = false;                 // it stands in a comment (after ; or a first #)
};

// The whole reader without opening or ending anything: every fault is returned.
ConfigOutcome ReadConfig(myfile& f);

// "FFFF:SSSS", four upper-case hexadecimal digits for the field and four for the read site.
ShortString ReadErrorLocation(ConfigField field, ReadSite site);

}  // namespace loftan
