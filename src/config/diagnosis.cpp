// The diagnosis of a refused loftan.ini. Each text states only what the reader's record shows
// of the file at hand (the failed check, the line, how the value field was read, the bytes
// found), so that it is true for every file that reaches it, then says what to write instead.
#include "config/diagnosis.h"

#include <iterator>
#include <span>

#include "base/translation.h"
#include "util/mycrt.h"

namespace loftan {
namespace {

// The byte order marks of UTF-8 and, in the next two lines, of UTF-16 in its two byte orders. An
// editor may put one at the start of a file, where it takes the place of the key's first bytes and
// makes the comparison with CURSOR = fail.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Le = "\xFF\xFE";
constexpr std::string_view kUtf16Be = "\xFE\xFF";
constexpr int kShownKeyBytes = 9;  // a key and the byte after it are enough to recognise it

// substr cuts at the end of a shorter text, so a text shorter than start compares unequal instead
// of being read past its end. The key of a file that ends early can be passed as it is.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The diagnosis being written in its language: each case is one whole sentence of the
// catalogue, with the reader's findings in its placeholders ({line} always).
struct Writer {
  Language language;
  // A reference to the diagnosis that Diagnose returns, so a Writer must not outlive that call.
  ConfigDiagnosis& text;
  // Begins as the line the reader stopped in. A case that blames another line must replace it
  // before it calls Say, since Say reads it at that moment.
  NumberText line;

  // The placeholders' values are written as they are: a value is never read for more.
  void Say(std::string_view sentence, std::initializer_list<Placeholder> values = {}) {
    // The line takes the first of four places, which leaves three for the caller. WrongValue uses
    // all three; a sentence with more placeholders needs a larger array.
    Placeholder all[4] = {{"line", line}};
    std::size_t count = 1;
    for (const Placeholder& value : values) {
      // A value beyond the array is left out without a sign, and its {name} then stays in the text
      // as written.
      if (count < std::size(all)) all[count++] = value;
    }
    // As large as a whole diagnosis, so a sentence is cut here only if it could not fit in an
    // empty diagnosis either. The filled text is a view into this buffer and has to be appended
    // before Say returns.
    char filled[ConfigDiagnosis::kCapacity];
    text.Append(Fill(filled, sentence, std::span<const Placeholder>(all, count)));
  }
};

// One byte in words: a letter in quotes, the invisible ones by name.
ShortString ByteWord(Language language, char c) {
  // char may be signed: without the cast a byte such as 0xE9 would be shown as -23 instead of 233,
  // and would also fail the range tests below in a different way.
  const auto byte = static_cast<unsigned char>(c);
  switch (byte) {
    case 9: return TrIn(language, "diagnosis.byteTab", "a tab");
    case 10: return TrIn(language, "diagnosis.byteLf", "an LF");
    case 13: return TrIn(language, "diagnosis.byteCr", "a CR");
    case 32: return TrIn(language, "diagnosis.byteBlank", "a blank");
    default: break;
  }
  ShortString word;
  // 33 to 126 are the visible ASCII characters, so H becomes "H" with its quotes. The rest, such
  // as 0 or 200, goes on to be named by its number.
  if (byte > 32 && byte < 127) {
    word.Append('"');
    word.Append(c);
    word.Append('"');
    return word;
  }
  char filled[ShortString::kCapacity];
  // The NumberText is a temporary that the placeholder only views. It lives until the end of this
  // full expression, which is long enough for Fill to read it.
  return Fill(filled, TrIn(language, "diagnosis.byteNumber", "the byte {number}"),
              {{"number", NumberText(byte)}});
}

// Bytes as found, in quotes, the invisible ones in brackets.
ShortString Found(Language language, std::string_view bytes) {
  ShortString found;
  found.Append('"');
  // The limit matters for the first key alone, which has up to 9 bytes; SecondKey passes at most
  // 8. A first line CURSOR=H with CR LF gives the key bytes C to H and the CR, shown as
  // "CURSOR=H[CR]".
  for (const char c : bytes.substr(0, kShownKeyBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    // Unlike in ByteWord the blank counts as visible here: between the quotes its number and place
    // can be seen, and wrong blanks are what the spacing sentences are about.
    if (byte >= 32 && byte < 127) {
      found.Append(c);
    } else if (byte == 9) {
      found.Append("[tab]");
    } else if (byte == 10) {
      found.Append("[LF]");
    } else if (byte == 13) {
      found.Append("[CR]");
    } else {
      char filled[32];
      found.Append(Fill(filled, TrIn(language, "diagnosis.foundByte", "[byte {number}]"),
                        {{"number", NumberText(byte)}}));
    }
  }
  found.Append('"');
  return found;
}

// Faults of the file's first bytes that explain a wrong first key or a file too short for it.
bool FirstBytes(Writer& w, std::string_view key) {
  // Returns true once a sentence has been written, and the caller must then add no other. The key
  // may be incomplete or empty, so each index into it is guarded by a size test.
  const Language l = w.language;
  if (StartsWith(key, kBom)) {
    w.Say(TrIn(l, "diagnosis.byteOrderMark",
               "Line {line}: The file begins with a byte order mark (it was saved as \"UTF-8 "
               "with BOM\"), so CURSOR = is not at its first byte. Save it as ANSI, or as UTF-8 "
               "without a BOM."));
  } else if (StartsWith(key, kUtf16Le) || StartsWith(key, kUtf16Be)) {
    w.Say(TrIn(l, "diagnosis.utf16",
               "Line {line}: The file is saved as UTF-16 (\"Unicode\"), two bytes a character; "
               "Loftan reads one byte a character. Save it as ANSI or UTF-8."));
  } else if (key.size() >= 2 && key[0] != 0 && key[1] == 0) {
    // Catches UTF-16 text without a mark, low byte first: the C of CURSOR is then stored as the
    // bytes 43 00 (hexadecimal), so the second byte is 0 while the first is not.
    w.Say(TrIn(l, "diagnosis.secondByteZero",
               "Line {line}: The second byte of the file is the byte 0, as in a file saved as "
               "UTF-16 (\"Unicode\"); Loftan reads one byte a character. Save it as ANSI or "
               "UTF-8."));
  } else if (!key.empty() && (key[0] == '\r' || key[0] == '\n')) {
    // A leading CR makes ReadStrN skip the rest of that line and fill the key from the next one,
    // but the CR itself is still stored first. So key[0] is the file's first byte even though the
    // later bytes come from another line.
    w.Say(TrIn(l, "diagnosis.emptyFirstLine",
               "Line {line}: The first line is empty: CURSOR = must begin at the very first byte "
               "of the file. Delete the empty lines above it."));
  } else if (!key.empty() && key[0] == ';') {
    // ReadStrN skips the comment's line but keeps the semicolon: a file that starts with a comment
    // line and then CURSOR = H gives the key ";CURSOR =". This has to be recognised by the first
    // byte, as the rest looks almost right.
    w.Say(TrIn(l, "diagnosis.commentFirst",
               "Line {line}: The first line is a comment: CURSOR = must begin at the very first "
               "byte of the file. Move the comment below the SOUND line."));
  } else if (!key.empty() && (key[0] == ' ' || key[0] == '\t')) {
    w.Say(TrIn(l, "diagnosis.blankFirst",
               "Line {line}: The first line begins with a blank or a tab: CURSOR = must begin at "
               "the very first byte of the file. Delete what comes before CURSOR."));
  } else {
    return false;
  }
  return true;
}

// Serves both outcomes: a complete key that does not match, and a file that ended inside the key.
// The result field tells them apart where the wording differs.
void FirstKey(Writer& w, const ConfigOutcome& outcome) {
  const Language l = w.language;
  const std::string_view key = outcome.key;
  // Fixed at 1 because the reader may already be further on: after an empty or comment first line,
  // ReadStrN has gone on into the next line, while the fault is on the first.
  w.line = NumberText(1);
  if (outcome.result == ConfigResult::kReadError && outcome.bytes_read == 0) {
    w.Say(TrIn(l, "diagnosis.emptyFile",
               "Line {line}: The file is empty. It must hold the line CURSOR = H (or V), then the "
               "line SOUND = Y (sound on) or SOUND = N (sound off), each ended by CR LF (Windows "
               "line ends, as Notepad writes them)."));
    return;
  }
  // Comes before the sentences for a short file, so that a file which is both short and, say,
  // saved with a byte order mark is told the cause that would remain after adding the missing
  // text.
  if (FirstBytes(w, key)) return;
  if (outcome.result == ConfigResult::kReadError) {
    // English has a singular; the catalogues have no plural forms, so their sentences are
    // worded to take any number.
    const std::string_view sentence =
        outcome.bytes_read == 1
            ? TrIn(l, "diagnosis.endsInFirstKeyOne",
                   "Line {line}: The file ends after {count} byte, before CURSOR = is complete. "
                   "Write CURSOR = H (or V) on the first line, then SOUND = Y (sound on) or "
                   "SOUND = N (sound off), each line ended by CR LF (Windows line ends, as "
                   "Notepad writes them).")
            : TrIn(l, "diagnosis.endsInFirstKey",
                   "Line {line}: The file ends after {count} bytes, before CURSOR = is complete. "
                   "Write CURSOR = H (or V) on the first line, then SOUND = Y (sound on) or "
                   "SOUND = N (sound off), each line ended by CR LF (Windows line ends, as "
                   "Notepad writes them).");
    // The count is the number of bytes read, not the key's length. A file that holds a single CR
    // has one byte read but an empty key, because the line skip fails before the CR is stored; it
    // gets the singular sentence with 1.
    w.Say(sentence, {{"count", NumberText(outcome.bytes_read)}});
    return;
  }
  // The reader compares keys without regard to case, so the prefix tests do too. The bytes shown
  // to the user come from the key as it was read, not from this copy.
  const ShortString upper = UpStr(outcome.key);
  const ShortString found = Found(l, key);
  if (StartsWith(upper, "CURSOR")) {
    w.Say(TrIn(l, "diagnosis.cursorSpacing",
               "Line {line}: CURSOR must be followed by exactly one blank, an equals sign and one "
               "blank, as in CURSOR = H; the line begins with {found}."),
          {{"found", found}});
  } else if (StartsWith(upper, "SOUND")) {
    w.Say(TrIn(l, "diagnosis.soundFirst",
               "Line {line}: The SOUND line comes first: the CURSOR line must be the first line "
               "of the file."));
  } else {
    w.Say(TrIn(l, "diagnosis.otherFirst",
               "Line {line}: The first line must begin with CURSOR = (then H or V); it begins "
               "with {found}."),
          {{"found", found}});
  }
}

// The line a value stands on, by its key.
struct ValueNames {
  std::string_view key;  // "CURSOR" or "SOUND"
  bool last;             // the sound line, after which the file must go on
};
// Diagnose hands one of these two to the value routines; the flag then selects the sentence for
// that line throughout.
constexpr ValueNames kCursor = {"CURSOR", false};
constexpr ValueNames kSound = {"SOUND", true};

// What the value may be, in words.
std::string_view Values(Language language, const ValueNames& names) {
  // The result is itself a translated phrase that is put into another sentence's {values}, so both
  // must be taken in the same language.
  return names.last ? TrIn(language, "diagnosis.soundValues", "Y (sound on) or N (sound off)")
                    : TrIn(language, "diagnosis.cursorValues",
                           "H (a horizontal cursor) or V (a vertical one)");
}

// A value that is not one of its letters.
void WrongValue(Writer& w, const ConfigOutcome& outcome, const ValueNames& names, char value) {
  const Language l = w.language;
  w.line = NumberText(outcome.key_line);
  // Must stay a named variable: the list below holds only a view of it, and a temporary would be
  // gone before Say reads it.
  const ShortString byte = ByteWord(l, value);
  const std::initializer_list<Placeholder> values = {
      {"key", names.key}, {"values", Values(l, names)}, {"byte", byte}};
  // How the field was read is judged before the value itself. After a semicolon or a lone LF the
  // value byte may come from a later line, so a sentence about that byte alone would point to the
  // wrong place.
  switch (outcome.value_event) {
    case ValueEvent::kEmpty:
      // ReadStrC skips the line when a CR comes first and then returns 0, which is not a valid
      // letter for either key. The 0 is not mentioned, as no such byte need be in the file.
      w.Say(TrIn(l, "diagnosis.nothingFollows",
                 "Line {line}: Nothing follows \"{key} = \". Write {values} right after it."),
            values);
      return;
    case ValueEvent::kSemicolon:
      w.Say(outcome.value_ended_at_cr
                ? TrIn(l, "diagnosis.semicolonNextLine",
                       "Line {line}: A semicolon in the {key} value makes Loftan skip the rest of "
                       "the line and take the value from the end of the next line: it read "
                       "{byte}. Delete the semicolon and what follows it on this line (a comment "
                       "may only stand on a line of its own, after the SOUND line).")
                : TrIn(l, "diagnosis.semicolonFileEnd",
                       "Line {line}: A semicolon in the {key} value makes Loftan skip the rest of "
                       "the line and read on to the end of the file: it read {byte}. Delete the "
                       "semicolon and what follows it on this line (a comment may only stand on "
                       "a line of its own, after the SOUND line)."),
            values);
      return;
    case ValueEvent::kBareLf:
      w.Say(TrIn(l, "diagnosis.bareLf",
                 "Line {line}: The line ends with LF alone, without CR: Loftan reads a value up "
                 "to a CR, so it read on past the line end and found {byte}. Save the file with "
                 "CR LF (Windows line ends, as Notepad writes them)."),
            values);
      return;
    case ValueEvent::kPlain: break;
  }
  // ReadStrC keeps replacing its result until the CR, so with a blank after the H the value is
  // that blank. Blank and tab are tested before the kind of ending, because they are hard to see
  // in an editor and get a sentence of their own.
  if (value == ' ') {
    w.Say(TrIn(l, "diagnosis.blankAfterLetter",
               "Line {line}: A blank follows the letter: Loftan takes the last character before "
               "the line end as the value. Delete it."));
  } else if (value == '\t') {
    w.Say(TrIn(l, "diagnosis.tabAfterLetter",
               "Line {line}: A tab follows the letter: Loftan takes the last character before "
               "the line end as the value. Delete it."));
  } else if (outcome.value_ended_at_cr) {
    w.Say(TrIn(l, "diagnosis.valueEndsAtCr",
               "Line {line}: The value ends in {byte}: Loftan takes the last character before "
               "the line end, which must be {values}."),
          values);
  } else {
    w.Say(TrIn(l, "diagnosis.valueEndsFile",
               "Line {line}: The value ends in {byte} and the file ends there: the last "
               "character of the value must be {values}."),
          values);
  }
}

// A right value at the very end of the file.
void EndsAfterValue(Writer& w, const ConfigOutcome& outcome, const ValueNames& names) {
  const Language l = w.language;
  // Here the line where reading stopped is the right one: the letter was accepted, and what is
  // missing belongs at the end of the file.
  w.line = NumberText(outcome.line);
  std::string_view sentence;
  if (names.last) {
    // The reader tests for the end right after the value. A CR as the last byte of the file leaves
    // nothing after it, and so does a value with no CR; the LF is what keeps the end from being
    // reached. The flag tells the two cases apart.
    sentence = outcome.value_ended_at_cr
                   ? TrIn(l, "diagnosis.endsAfterSoundCr",
                          "Line {line}: The file ends right after the SOUND line's CR: end the "
                          "line with CR LF (Loftan needs one more byte after the CR).")
                   : TrIn(l, "diagnosis.endsAfterSoundValue",
                          "Line {line}: The file ends right after the SOUND value: end the line "
                          "with CR LF (Loftan needs one more byte after the CR).");
  } else {
    sentence = outcome.value_ended_at_cr
                   ? TrIn(l, "diagnosis.endsAfterCursorCr",
                          "Line {line}: The file ends right after the CURSOR line's CR: end the "
                          "line with CR LF and add the line SOUND = Y (sound on) or SOUND = N "
                          "(sound off).")
                   : TrIn(l, "diagnosis.endsAfterCursorValue",
                          "Line {line}: The file ends right after the CURSOR value: end the line "
                          "with CR LF and add the line SOUND = Y (sound on) or SOUND = N (sound "
                          "off).");
  }
  // These sentences use no placeholder but {line}, which Say supplies.
  w.Say(sentence);
}

// A value field the file ended in, before the reader could finish it.
void ValueCutShort(Writer& w, const ConfigOutcome& outcome, const ValueNames& names) {
  const Language l = w.language;
  w.line = NumberText(outcome.line);
  std::string_view sentence;
  // ReadStrC tests for the end after each byte, so in a file that reads through to its size its
  // own read can find no byte only at the start, directly after the key. The branches below are
  // for a line skip that found no byte.
  if (outcome.site == ReadSite::kReadStrC) {
    sentence = names.last
                   ? TrIn(l, "diagnosis.endsAfterSoundKey",
                          "Line {line}: The file ends right after \"SOUND = \": write {values} "
                          "after it and end the line with CR LF.")
                   : TrIn(l, "diagnosis.endsAfterCursorKey",
                          "Line {line}: The file ends right after \"CURSOR = \": write {values} "
                          "after it, end the line with CR LF, and add the line SOUND = Y (sound "
                          "on) or SOUND = N (sound off).");
  } else if (outcome.value_event == ValueEvent::kEmpty) {
    // A CR as the first byte began the skip and was also the last byte of the file.
    sentence = names.last
                   ? TrIn(l, "diagnosis.soundOnlyCr",
                          "Line {line}: Nothing follows \"SOUND = \" but a CR, and the file ends "
                          "there: write {values} before the CR and end the line with CR LF.")
                   : TrIn(l, "diagnosis.cursorOnlyCr",
                          "Line {line}: Nothing follows \"CURSOR = \" but a CR, and the file "
                          "ends there: write {values} before the CR, end the line with CR LF, "
                          "and add the line SOUND = Y (sound on) or SOUND = N (sound off).");
  } else {
    // The skip was begun by a semicolon that is the last byte of the file. Had even one byte
    // followed it, the skip would have ended without a failure and the value would have gone to
    // the letter check instead.
    sentence = names.last
                   ? TrIn(l, "diagnosis.soundSemicolonEnd",
                          "Line {line}: The file ends at a semicolon in the SOUND value, where "
                          "Loftan would skip the rest of the line: delete the semicolon and end "
                          "the line with CR LF.")
                   : TrIn(l, "diagnosis.cursorSemicolonEnd",
                          "Line {line}: The file ends at a semicolon in the CURSOR value, where "
                          "Loftan would skip the rest of the line: delete the semicolon, end the "
                          "line with CR LF, and add the line SOUND = Y (sound on) or SOUND = N "
                          "(sound off).");
  }
  // {values} is passed for all six sentences though the two about a semicolon have no place for
  // it; Fill looks up only the names that the text contains.
  w.Say(sentence, {{"values", Values(l, names)}});
}

void SecondKey(Writer& w, const ConfigOutcome& outcome) {
  const Language l = w.language;
  // ReadConfig notes this line just after taking the lead byte, so it is the line of the supposed
  // S even when the seven bytes after it run into the next line.
  w.line = NumberText(outcome.key_line);
  // Tested first because it explains both a wrong key and a file that ends too soon. With the
  // comment "; set sound" after the CURSOR line, the s of set is taken as the lead byte and the
  // key read is "et soun"; any sentence about the spelling of SOUND would mislead.
  if (outcome.lead_in_comment) {
    w.Say(outcome.result == ConfigResult::kReadError
              ? TrIn(l, "diagnosis.commentLeadEnds",
                     "Line {line}: A comment with letters comes before the SOUND line: Loftan "
                     "takes the first letter after the CURSOR line, here {byte} in the comment, "
                     "for the S of SOUND, and the file ends before SOUND = is complete. Move the "
                     "comment below the SOUND line.")
              : TrIn(l, "diagnosis.commentLead",
                     "Line {line}: A comment with letters comes before the SOUND line: Loftan "
                     "takes the first letter after the CURSOR line, here {byte} in the comment, "
                     "for the S of SOUND. Move the comment below the SOUND line."),
          {{"byte", ByteWord(l, outcome.lead)}});
    return;
  }
  if (outcome.result == ConfigResult::kReadError) {
    w.Say(TrIn(l, "diagnosis.endsInSoundKey",
               "Line {line}: The file ends before SOUND = is complete: write SOUND = Y (sound on) "
               "or SOUND = N (sound off), ended by CR LF."));
    return;
  }
  // Puts the lead byte back in front of the seven key bytes, as the reader stores them apart.
  // SOUND=Y with CR LF is read as S and "OUND=Y" with the CR, and is shown as "SOUND=Y[CR]".
  ShortString word;
  word.Append(outcome.lead);
  word.Append(outcome.key);
  const ShortString upper = UpStr(word);
  const ShortString found = Found(l, word);
  if (StartsWith(upper, "SOUND")) {
    w.Say(TrIn(l, "diagnosis.soundSpacing",
               "Line {line}: SOUND must be followed by exactly one blank, an equals sign and one "
               "blank, as in SOUND = Y; the line has {found}."),
          {{"found", found}});
  } else if (StartsWith(upper, "CURSOR")) {
    // A repeated CURSOR = gives the lead C and the key "URSOR =", which joined make the 8 bytes
    // "CURSOR =", enough for this test.
    w.Say(TrIn(l, "diagnosis.secondCursor",
               "Line {line}: A second CURSOR line: the line after the CURSOR line must be SOUND = "
               "Y (sound on) or SOUND = N (sound off)."));
  } else {
    w.Say(TrIn(l, "diagnosis.otherSecond",
               "Line {line}: Loftan takes the first letter after the CURSOR line for the S of "
               "SOUND, and found {found}. The second line must be SOUND = Y (sound on) or SOUND = "
               "N (sound off)."),
          {{"found", found}});
  }
}

}  // namespace

void ConfigDiagnosis::Append(char c) {
  // At the limit further bytes are dropped, so a long translation is cut short rather than written
  // past the array.
  if (length_ < kCapacity) text_[length_++] = c;
}

void ConfigDiagnosis::Append(std::string_view text) {
  for (const char c : text) Append(c);
}

// The outcome is only read, so InitConfig can ask for the same fault once for each language. An
// accepted outcome, or one with no field or check set, gives an empty text.
ConfigDiagnosis Diagnose(const ConfigOutcome& outcome, Language language) {
  ConfigDiagnosis text;
  Writer w{language, text, NumberText(outcome.line)};
  if (outcome.result == ConfigResult::kReadError) {
    switch (outcome.field) {
      case ConfigField::kNone: break;
      case ConfigField::kFirstKey: FirstKey(w, outcome); break;
      case ConfigField::kCursorValue: ValueCutShort(w, outcome, kCursor); break;
      case ConfigField::kSeparator:
        w.Say(TrIn(language, "diagnosis.endsAfterCursorLine",
                   "Line {line}: The file ends after the CURSOR line, before any SOUND line: add "
                   "the line SOUND = Y (sound on) or SOUND = N (sound off), ended by CR LF."));
        break;
      case ConfigField::kSecondKey: SecondKey(w, outcome); break;
      case ConfigField::kSoundValue: ValueCutShort(w, outcome, kSound); break;
    }
    return text;
  }
  switch (outcome.check) {
    case ConfigCheck::kNone: break;
    case ConfigCheck::kFirstKey: FirstKey(w, outcome); break;
    case ConfigCheck::kCursorValue: WrongValue(w, outcome, kCursor, outcome.cursor); break;
    case ConfigCheck::kEndsAfterCursor:
      // A value from the next line, read past an LF alone, is still the LF's fault.
      if (outcome.value_event == ValueEvent::kBareLf) {
        WrongValue(w, outcome, kCursor, outcome.cursor);
      } else {
        EndsAfterValue(w, outcome, kCursor);
      }
      break;
    case ConfigCheck::kSecondKey: SecondKey(w, outcome); break;
    case ConfigCheck::kSoundValue: WrongValue(w, outcome, kSound, outcome.sound); break;
    case ConfigCheck::kEndsAfterSound:
      // The same rule as for the cursor. If SOUND = Y ends in LF alone and the file's last line is
      // the word ready with no line end, the value read is its y, which passes the letter check;
      // the sentence about the LF names the real cause.
      if (outcome.value_event == ValueEvent::kBareLf) {
        WrongValue(w, outcome, kSound, outcome.sound);
      } else {
        EndsAfterValue(w, outcome, kSound);
      }
      break;
  }
  return text;
}

// These sentences have no placeholders, so they are returned directly, without a Writer or Fill.
// There is no line to name either, as nothing has been read yet.
std::string_view DiagnoseOpen(file::OpenFailure failure, Language language) {
  switch (failure) {
    case file::OpenFailure::kNone: break;
    case file::OpenFailure::kNotFound:
      return TrIn(
          language, "diagnosis.notFound",
          "The file is not there. Loftan reads loftan.ini from the folder it is started in.");
    case file::OpenFailure::kFolder:
      return TrIn(language, "diagnosis.folder", "That is a folder, not a file.");
    case file::OpenFailure::kReadOnly:
      return TrIn(language, "diagnosis.readOnly",
                  "The file is read-only: Loftan opens it for writing (it never writes to it). "
                  "Make it writable (on Windows, clear \"Read-only\" in its Properties).");
    case file::OpenFailure::kUnreadable:
      return TrIn(language, "diagnosis.unreadable",
                  "The file cannot be opened (no permission to read and write it, or another "
                  "program holds it).");
  }
  // Reached for kNone and for a failure that has no case above, so the caller gets a sentence
  // whatever the value is.
  return TrIn(language, "diagnosis.notOpened", "The file cannot be opened.");
}

}  // namespace loftan
