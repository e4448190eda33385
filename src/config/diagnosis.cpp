// The diagnosis of a refused loftan.ini. Each text states only what the reader's record shows
// of the file at hand (the failed check, the line, how the value field was read, the bytes
// found), so that it is true for every file that reaches it, then says what to write instead.
#include "config/diagnosis.h"

#include "base/translation.h"
#include "util/mycrt.h"

namespace loftan {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Le = "\xFF\xFE";
constexpr std::string_view kUtf16Be = "\xFE\xFF";
constexpr int kShownKeyBytes = 9;  // a key and the byte after it are enough to recognise it

constexpr std::string_view kCursorValues = "H (a horizontal cursor) or V (a vertical one)";
constexpr std::string_view kSoundValues = "Y (sound on) or N (sound off)";
constexpr std::string_view kSoundLine = "SOUND = Y (sound on) or SOUND = N (sound off)";
constexpr std::string_view kLineEnd = "CR LF (Windows line ends, as Notepad writes them)";

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// One byte in words: a letter in quotes, the invisible ones by name.
void AppendByte(ConfigDiagnosis& text, char c) {
  const auto byte = static_cast<unsigned char>(c);
  switch (byte) {
    case 9: text.Append("a tab"); return;
    case 10: text.Append("an LF"); return;
    case 13: text.Append("a CR"); return;
    case 32: text.Append("a blank"); return;
    default: break;
  }
  if (byte > 32 && byte < 127) {
    text.Append('"');
    text.Append(c);
    text.Append('"');
    return;
  }
  text.Append("the byte ");
  text.AppendNumber(byte);
}

// Bytes as found, in quotes, the invisible ones in brackets.
void AppendFound(ConfigDiagnosis& text, std::string_view bytes) {
  text.Append('"');
  for (const char c : bytes.substr(0, kShownKeyBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      text.Append(c);
    } else if (byte == 9) {
      text.Append("[tab]");
    } else if (byte == 10) {
      text.Append("[LF]");
    } else if (byte == 13) {
      text.Append("[CR]");
    } else {
      text.Append("[byte ");
      text.AppendNumber(byte);
      text.Append(']');
    }
  }
  text.Append('"');
}

void AppendLine(ConfigDiagnosis& text, int line) {
  text.Append("Line ");
  text.AppendNumber(line);
  text.Append(": ");
}

// Faults of the file's first bytes that explain a wrong first key or a file too short for it.
bool FirstBytes(ConfigDiagnosis& text, std::string_view key) {
  if (StartsWith(key, kBom)) {
    text.Append(
        "The file begins with a byte order mark (it was saved as \"UTF-8 with BOM\"), so "
        "CURSOR = is not at its first byte. Save it as ANSI, or as UTF-8 without a BOM.");
  } else if (StartsWith(key, kUtf16Le) || StartsWith(key, kUtf16Be)) {
    text.Append(
        "The file is saved as UTF-16 (\"Unicode\"), two bytes a character; Loftan reads one byte "
        "a character. Save it as ANSI or UTF-8.");
  } else if (key.size() >= 2 && key[0] != 0 && key[1] == 0) {
    text.Append(
        "The second byte of the file is the byte 0, as in a file saved as UTF-16 (\"Unicode\"); "
        "Loftan reads one byte a character. Save it as ANSI or UTF-8.");
  } else if (!key.empty() && (key[0] == '\r' || key[0] == '\n')) {
    text.Append(
        "The first line is empty: CURSOR = must begin at the very first byte of the file. "
        "Delete the empty lines above it.");
  } else if (!key.empty() && key[0] == ';') {
    text.Append(
        "The first line is a comment: CURSOR = must begin at the very first byte of the file. "
        "Move the comment below the SOUND line.");
  } else if (!key.empty() && (key[0] == ' ' || key[0] == '\t')) {
    text.Append(
        "The first line begins with a blank or a tab: CURSOR = must begin at the very first "
        "byte of the file. Delete what comes before CURSOR.");
  } else {
    return false;
  }
  return true;
}

void FirstKey(ConfigDiagnosis& text, const ConfigOutcome& outcome) {
  const std::string_view key = outcome.key;
  AppendLine(text, 1);
  if (outcome.result == ConfigResult::kReadError && outcome.bytes_read == 0) {
    text.Append("The file is empty. It must hold the line CURSOR = H (or V), then the line ");
    text.Append(kSoundLine);
    text.Append(", each ended by ");
    text.Append(kLineEnd);
    text.Append('.');
    return;
  }
  if (FirstBytes(text, key)) return;
  if (outcome.result == ConfigResult::kReadError) {
    text.Append("The file ends after ");
    text.AppendNumber(outcome.bytes_read);
    text.Append(outcome.bytes_read == 1 ? " byte" : " bytes");
    text.Append(", before CURSOR = is complete. Write CURSOR = H (or V) on the first line, then ");
    text.Append(kSoundLine);
    text.Append(", each line ended by ");
    text.Append(kLineEnd);
    text.Append('.');
    return;
  }
  const ShortString upper = UpStr(outcome.key);
  if (StartsWith(upper, "CURSOR")) {
    text.Append(
        "CURSOR must be followed by exactly one blank, an equals sign and one blank, as in "
        "CURSOR = H; the line begins with ");
    AppendFound(text, key);
    text.Append('.');
  } else if (StartsWith(upper, "SOUND")) {
    text.Append("The SOUND line comes first: the CURSOR line must be the first line of the file.");
  } else {
    text.Append("The first line must begin with CURSOR = (then H or V); it begins with ");
    AppendFound(text, key);
    text.Append('.');
  }
}

struct ValueNames {
  std::string_view key;     // "CURSOR" or "SOUND"
  std::string_view values;  // what the value may be
  bool last;                // the sound line, after which the file must go on
};
constexpr ValueNames kCursor = {"CURSOR", kCursorValues, false};
constexpr ValueNames kSound = {"SOUND", kSoundValues, true};

void WhatFollows(ConfigDiagnosis& text, const ValueNames& names) {
  if (names.last) {
    text.Append(" and end the line with CR LF.");
  } else {
    text.Append(", end the line with CR LF, and add the line ");
    text.Append(kSoundLine);
    text.Append('.');
  }
}

// A value that is not one of its letters.
void WrongValue(ConfigDiagnosis& text, const ConfigOutcome& outcome, const ValueNames& names,
                char value) {
  AppendLine(text, outcome.key_line);
  switch (outcome.value_event) {
    case ValueEvent::kEmpty:
      text.Append("Nothing follows \"");
      text.Append(names.key);
      text.Append(" = \". Write ");
      text.Append(names.values);
      text.Append(" right after it.");
      return;
    case ValueEvent::kSemicolon:
      text.Append("A semicolon in the ");
      text.Append(names.key);
      text.Append(" value makes Loftan skip the rest of the line and ");
      text.Append(outcome.value_ended_at_cr
                      ? "take the value from the end of the next line: it read "
                      : "read on to the end of the file: it read ");
      AppendByte(text, value);
      text.Append(
          ". Delete the semicolon and what follows it on this line (a comment may only "
          "stand on a line of its own, after the SOUND line).");
      return;
    case ValueEvent::kBareLf:
      text.Append(
          "The line ends with LF alone, without CR: Loftan reads a value up to a CR, so it read "
          "on past the line end and found ");
      AppendByte(text, value);
      text.Append(". Save the file with ");
      text.Append(kLineEnd);
      text.Append('.');
      return;
    case ValueEvent::kPlain: break;
  }
  if (value == ' ' || value == '\t') {
    text.Append(value == ' ' ? "A blank" : "A tab");
    text.Append(
        " follows the letter: Loftan takes the last character before the line end as "
        "the value. Delete it.");
    return;
  }
  text.Append("The value ends in ");
  AppendByte(text, value);
  text.Append(outcome.value_ended_at_cr
                  ? ": Loftan takes the last character before the line end, which must be "
                  : " and the file ends there: the last character of the value must be ");
  text.Append(names.values);
  text.Append('.');
}

// A right value at the very end of the file.
void EndsAfterValue(ConfigDiagnosis& text, const ConfigOutcome& outcome, const ValueNames& names) {
  AppendLine(text, outcome.line);
  text.Append("The file ends right after the ");
  text.Append(names.key);
  text.Append(outcome.value_ended_at_cr ? " line's CR" : " value");
  if (names.last) {
    text.Append(": end the line with CR LF (Loftan needs one more byte after the CR).");
  } else {
    text.Append(": end the line with CR LF and add the line ");
    text.Append(kSoundLine);
    text.Append('.');
  }
}

// A value field the file ended in, before the reader could finish it.
void ValueCutShort(ConfigDiagnosis& text, const ConfigOutcome& outcome, const ValueNames& names) {
  AppendLine(text, outcome.line);
  if (outcome.site == ReadSite::kReadStrC) {
    text.Append("The file ends right after \"");
    text.Append(names.key);
    text.Append(" = \": write ");
    text.Append(names.values);
    text.Append(" after it");
  } else if (outcome.value_event == ValueEvent::kEmpty) {
    text.Append("Nothing follows \"");
    text.Append(names.key);
    text.Append(" = \" but a CR, and the file ends there: write ");
    text.Append(names.values);
    text.Append(" before the CR");
  } else {
    text.Append("The file ends at a semicolon in the ");
    text.Append(names.key);
    text.Append(" value, where Loftan would skip the rest of the line: delete the semicolon");
  }
  WhatFollows(text, names);
}

void SecondKey(ConfigDiagnosis& text, const ConfigOutcome& outcome) {
  AppendLine(text, outcome.key_line);
  if (outcome.lead_in_comment) {
    text.Append(
        "A comment with letters comes before the SOUND line: Loftan takes the first letter after "
        "the CURSOR line, here ");
    AppendByte(text, outcome.lead);
    text.Append(" in the comment, for the S of SOUND");
    text.Append(outcome.result == ConfigResult::kReadError
                    ? ", and the file ends before SOUND = is complete."
                    : ".");
    text.Append(" Move the comment below the SOUND line.");
    return;
  }
  if (outcome.result == ConfigResult::kReadError) {
    text.Append("The file ends before SOUND = is complete: write ");
    text.Append(kSoundLine);
    text.Append(", ended by CR LF.");
    return;
  }
  ShortString word;
  word.Append(outcome.lead);
  word.Append(outcome.key);
  const ShortString upper = UpStr(word);
  if (StartsWith(upper, "SOUND")) {
    text.Append(
        "SOUND must be followed by exactly one blank, an equals sign and one blank, as in "
        "SOUND = Y; the line has ");
    AppendFound(text, word);
    text.Append('.');
  } else if (StartsWith(upper, "CURSOR")) {
    text.Append("A second CURSOR line: the line after the CURSOR line must be ");
    text.Append(kSoundLine);
    text.Append('.');
  } else {
    text.Append(
        "Loftan takes the first letter after the CURSOR line for the S of SOUND, and found ");
    AppendFound(text, word);
    text.Append(". The second line must be ");
    text.Append(kSoundLine);
    text.Append('.');
  }
}

}  // namespace

void ConfigDiagnosis::Append(char c) {
  if (length_ < kCapacity) text_[length_++] = c;
}

void ConfigDiagnosis::Append(std::string_view text) {
  for (const char c : text) Append(c);
}

void ConfigDiagnosis::AppendNumber(long long value) {
  if (value < 0) {
    Append('-');
    value = -value;
  }
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 24);
  while (count > 0) Append(digits[--count]);
}

ConfigDiagnosis Diagnose(const ConfigOutcome& outcome) {
  ConfigDiagnosis text;
  if (outcome.result == ConfigResult::kReadError) {
    switch (outcome.field) {
      case ConfigField::kNone: break;
      case ConfigField::kFirstKey: FirstKey(text, outcome); break;
      case ConfigField::kCursorValue: ValueCutShort(text, outcome, kCursor); break;
      case ConfigField::kSeparator:
        AppendLine(text, outcome.line);
        text.Append("The file ends after the CURSOR line, before any SOUND line: add the line ");
        text.Append(kSoundLine);
        text.Append(", ended by CR LF.");
        break;
      case ConfigField::kSecondKey: SecondKey(text, outcome); break;
      case ConfigField::kSoundValue: ValueCutShort(text, outcome, kSound); break;
    }
    return text;
  }
  switch (outcome.check) {
    case ConfigCheck::kNone: break;
    case ConfigCheck::kFirstKey: FirstKey(text, outcome); break;
    case ConfigCheck::kCursorValue: WrongValue(text, outcome, kCursor, outcome.cursor); break;
    case ConfigCheck::kEndsAfterCursor:
      // A value from the next line, read past an LF alone, is still the LF's fault.
      if (outcome.value_event == ValueEvent::kBareLf) {
        WrongValue(text, outcome, kCursor, outcome.cursor);
      } else {
        EndsAfterValue(text, outcome, kCursor);
      }
      break;
    case ConfigCheck::kSecondKey: SecondKey(text, outcome); break;
    case ConfigCheck::kSoundValue: WrongValue(text, outcome, kSound, outcome.sound); break;
    case ConfigCheck::kEndsAfterSound:
      if (outcome.value_event == ValueEvent::kBareLf) {
        WrongValue(text, outcome, kSound, outcome.sound);
      } else {
        EndsAfterValue(text, outcome, kSound);
      }
      break;
  }
  return text;
}

std::string_view DiagnoseOpen(file::OpenFailure failure) {
  switch (failure) {
    case file::OpenFailure::kNone: break;
    case file::OpenFailure::kNotFound:
      return Tr("diagnosis.notFound",
                "The file is not there. Loftan reads loftan.ini from the folder it is started in.");
    case file::OpenFailure::kFolder:
      return Tr("diagnosis.folder", "That is a folder, not a file.");
    case file::OpenFailure::kReadOnly:
      return Tr("diagnosis.readOnly",
                "The file is read-only: Loftan opens it for writing (it never writes to it). "
                "Make it writable (on Windows, clear \"Read-only\" in its Properties).");
    case file::OpenFailure::kUnreadable:
      return Tr("diagnosis.unreadable",
                "The file cannot be opened (no permission to read and write it, or another "
                "program holds it).");
  }
  return Tr("diagnosis.notOpened", "The file cannot be opened.");
}

}  // namespace loftan
