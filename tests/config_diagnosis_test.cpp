// The diagnosis of a refused loftan.ini: a table of hostile files, each with the one text every
// place that explains the stop shows (the Windows box, the desktop launcher, the web page), and
// that text reaching a launcher through LOFTAN_DIAGNOSIS_FILE while the console line and the
// exit status stay the program's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "config/diagnosis.h"
#include "config_in_folder.h"
#include "run_headless.h"

namespace loftan {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The two results are not told apart by whether the file ends too early. "CURSOR = " and "CURSOR =
// H" both stop short, yet the first row expects kReadError and the second kConfigError. When
// adding a row, take the result from what ReadConfig gives for those bytes, not from the wording
// of the diagnosis.
constexpr auto kConfigError = ConfigResult::kConfigError;
constexpr auto kReadError = ConfigResult::kReadError;
// A std::string rather than a literal, so that a literal can be joined to it with +, which two
// plain literals do not allow. It is 11 bytes long, CR LF included, and stands both in a table row
// and in a death test case, so a change here alters the input of both.
const std::string kSoundLine = "SOUND = Y\r\n";

// The worked example in UTF-16, after the given byte order mark.
std::string Utf16(const std::string& mark, bool big_endian) {
  std::string bytes = mark;
  // The s suffix matters: a range-for over a plain literal would also visit its closing zero byte
  // and add one more pair. As written, the 23 characters give 46 bytes after the mark.
  for (const char c : "CURSOR = H\r\nSOUND = Y\r\n"s) {
    // Each ASCII character becomes one 16-bit unit, its other byte being 0. C (0x43) comes out as
    // 00 43 in big-endian order and as 43 00 in little-endian order. The s suffix is needed here
    // too, because a plain "\0" converts to an empty string and the zero byte would be lost. In
    // the row without a mark, the little-endian order is what puts the 0 in the file's second
    // byte, as its diagnosis says.
    bytes += big_endian ? "\0"s + c : c + "\0"s;
  }
  return bytes;
}

// One refused file and what must come of it. The name only labels a failure. The bytes are a
// std::string because some files hold zero bytes, which a char pointer would cut short. The
// diagnosis is a view that owns nothing, so it must point at text that outlives the table, as the
// literals below do; a string built on the spot would leave it dangling.
struct Row {
  const char* name;
  std::string bytes;
  ConfigResult result;
  std::string_view diagnosis;
};

// Each text was read against its file: it says only what holds for that file.
std::vector<Row> HostileFiles() {
  return {
      {"empty file", ""s, kReadError,
       "Line 1: The file is empty. It must hold the line CURSOR = H (or V), then the line SOUND = "
       "Y (sound on) or SOUND = N (sound off), each ended by CR LF (Windows line ends, as Notepad "
       "writes them)."},
      {"only CURSOR", "CURSOR"s, kReadError,
       "Line 1: The file ends after 6 bytes, before CURSOR = is complete. Write CURSOR = H (or V) "
       "on the first line, then SOUND = Y (sound on) or SOUND = N (sound off), each line ended by "
       "CR LF (Windows line ends, as Notepad writes them)."},
      {"8 bytes, no blank after =", "CURSOR ="s, kReadError,
       "Line 1: The file ends after 8 bytes, before CURSOR = is complete. Write CURSOR = H (or V) "
       "on the first line, then SOUND = Y (sound on) or SOUND = N (sound off), each line ended by "
       "CR LF (Windows line ends, as Notepad writes them)."},
      {"only a CR", "\r"s, kReadError,
       "Line 1: The file ends after 1 byte, before CURSOR = is complete. Write CURSOR = H (or V) "
       "on the first line, then SOUND = Y (sound on) or SOUND = N (sound off), each line ended by "
       "CR LF (Windows line ends, as Notepad writes them)."},
      {"an empty line first", "\r\nCURSOR = H\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: The first line is empty: CURSOR = must begin at the very first byte of the file. "
       "Delete the empty lines above it."},
      {"empty LF lines first", "\n\nCURSOR = H\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: The first line is empty: CURSOR = must begin at the very first byte of the file. "
       "Delete the empty lines above it."},
      {"a comment line first", "; Loftan\r\nCURSOR = H\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: The first line is a comment: CURSOR = must begin at the very first byte of the "
       "file. Move the comment below the SOUND line."},
      {"a blank before CURSOR", " CURSOR = H\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: The first line begins with a blank or a tab: CURSOR = must begin at the very first "
       "byte of the file. Delete what comes before CURSOR."},
      {"a tab before CURSOR", "\tCURSOR = H\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: The first line begins with a blank or a tab: CURSOR = must begin at the very first "
       "byte of the file. Delete what comes before CURSOR."},
      {"no blanks around =", "CURSOR=H\r\nSOUND=Y\r\n"s, kConfigError,
       "Line 1: CURSOR must be followed by exactly one blank, an equals sign and one blank, as in "
       "CURSOR = H; the line begins with \"CURSOR=H[CR]\"."},
      {"two blanks before =", "CURSOR  = H\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: CURSOR must be followed by exactly one blank, an equals sign and one blank, as in "
       "CURSOR = H; the line begins with \"CURSOR  =\"."},
      {"a tab before =", "CURSOR\t= H\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: CURSOR must be followed by exactly one blank, an equals sign and one blank, as in "
       "CURSOR = H; the line begins with \"CURSOR[tab]= \"."},
      {"a tab after =", "CURSOR =\tH\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: CURSOR must be followed by exactly one blank, an equals sign and one blank, as in "
       "CURSOR = H; the line begins with \"CURSOR =[tab]\"."},
      {"a colon for =", "CURSOR: H\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: CURSOR must be followed by exactly one blank, an equals sign and one blank, as in "
       "CURSOR = H; the line begins with \"CURSOR: H\"."},
      {"the lines swapped", "SOUND = Y\r\nCURSOR = H\r\n"s, kConfigError,
       "Line 1: The SOUND line comes first: the CURSOR line must be the first line of the file."},
      {"a typing error in CURSOR", "CURSPR = H\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: The first line must begin with CURSOR = (then H or V); it begins with \"CURSPR = "
       "\"."},
      {"UTF-8 with BOM",
       "\xEF\xBB\xBF"
       "CURSOR = H\r\nSOUND = Y\r\n"s,
       kConfigError,
       "Line 1: The file begins with a byte order mark (it was saved as \"UTF-8 with BOM\"), so "
       "CURSOR = is not at its first byte. Save it as ANSI, or as UTF-8 without a BOM."},
      {"UTF-16 LE with BOM", Utf16("\xFF\xFE", false), kConfigError,
       "Line 1: The file is saved as UTF-16 (\"Unicode\"), two bytes a character; Loftan reads one "
       "byte a character. Save it as ANSI or UTF-8."},
      {"UTF-16 BE with BOM", Utf16("\xFE\xFF", true), kConfigError,
       "Line 1: The file is saved as UTF-16 (\"Unicode\"), two bytes a character; Loftan reads one "
       "byte a character. Save it as ANSI or UTF-8."},
      {"UTF-16 LE without BOM", Utf16("", false), kConfigError,
       "Line 1: The second byte of the file is the byte 0, as in a file saved as UTF-16 "
       "(\"Unicode\"); Loftan reads one byte a character. Save it as ANSI or UTF-8."},
      {"binary bytes", "\x00\x01\x02\x03\x04\x05\x06\x07\x08\t"s, kConfigError,
       "Line 1: The first line must begin with CURSOR = (then H or V); it begins with \"[byte "
       "0][byte 1][byte 2][byte 3][byte 4][byte 5][byte 6][byte 7][byte 8]\"."},
      {"huge: 100000 letters", std::string(100000, 'A'), kConfigError,
       "Line 1: The first line must begin with CURSOR = (then H or V); it begins with "
       "\"AAAAAAAAA\"."},
      {"empty cursor value", "CURSOR = \r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: Nothing follows \"CURSOR = \". Write H (a horizontal cursor) or V (a vertical one) "
       "right after it."},
      {"HORIZONTAL", "CURSOR = HORIZONTAL\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: The value ends in \"L\": Loftan takes the last character before the line end, "
       "which must be H (a horizontal cursor) or V (a vertical one)."},
      {"a wrong letter", "CURSOR = X\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: The value ends in \"X\": Loftan takes the last character before the line end, "
       "which must be H (a horizontal cursor) or V (a vertical one)."},
      {"lower case, wrong letter", "cursor = x\r\nsound = y\r\n"s, kConfigError,
       "Line 1: The value ends in \"x\": Loftan takes the last character before the line end, "
       "which must be H (a horizontal cursor) or V (a vertical one)."},
      {"a blank after the letter", "CURSOR = H \r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: A blank follows the letter: Loftan takes the last character before the line end as "
       "the value. Delete it."},
      {"a tab after the letter", "CURSOR = H\t\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: A tab follows the letter: Loftan takes the last character before the line end as "
       "the value. Delete it."},
      {"a comment after the letter", "CURSOR = V ; bar\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 1: A semicolon in the CURSOR value makes Loftan skip the rest of the line and take "
       "the value from the end of the next line: it read \"Y\". Delete the semicolon and what "
       "follows it on this line (a comment may only stand on a line of its own, after the SOUND "
       "line)."},
      {"a semicolon before an empty line", "CURSOR = ;underline\r\n\r\nSOUND = Y\r\n"s,
       kConfigError,
       "Line 1: A semicolon in the CURSOR value makes Loftan skip the rest of the line and take "
       "the value from the end of the next line: it read \";\". Delete the semicolon and what "
       "follows it on this line (a comment may only stand on a line of its own, after the SOUND "
       "line)."},
      {"a comment to the end of the file", "CURSOR = H ;underline"s, kConfigError,
       "Line 1: A semicolon in the CURSOR value makes Loftan skip the rest of the line and read on "
       "to the end of the file: it read \";\". Delete the semicolon and what follows it on this "
       "line (a comment may only stand on a line of its own, after the SOUND line)."},
      {"a comment, CR line ends", "CURSOR = H ;c\rSOUND = Y\r\n"s, kConfigError,
       "Line 1: A semicolon in the CURSOR value makes Loftan skip the rest of the line and read on "
       "to the end of the file: it read \";\". Delete the semicolon and what follows it on this "
       "line (a comment may only stand on a line of its own, after the SOUND line)."},
      {"LF line ends", "CURSOR = H\nSOUND = Y\n"s, kConfigError,
       "Line 1: The line ends with LF alone, without CR: Loftan reads a value up to a CR, so it "
       "read on past the line end and found an LF. Save the file with CR LF (Windows line ends, as "
       "Notepad writes them)."},
      {"LF line ends and a comment", "CURSOR = V ;x\nSOUND = Y\n"s, kConfigError,
       "Line 1: A semicolon in the CURSOR value makes Loftan skip the rest of the line and read on "
       "to the end of the file: it read an LF. Delete the semicolon and what follows it on this "
       "line (a comment may only stand on a line of its own, after the SOUND line)."},
      {"LF line end, value on the next line", "CURSOR = H\nV"s, kConfigError,
       "Line 1: The line ends with LF alone, without CR: Loftan reads a value up to a CR, so it "
       "read on past the line end and found \"V\". Save the file with CR LF (Windows line ends, as "
       "Notepad writes them)."},
      {"huge cursor field", "CURSOR = " + std::string(70000, 'x') + "\r\n" + kSoundLine,
       kConfigError,
       "Line 1: The value ends in \"x\": Loftan takes the last character before the line end, "
       "which must be H (a horizontal cursor) or V (a vertical one)."},
      {"ends after the cursor letter", "CURSOR = H"s, kConfigError,
       "Line 1: The file ends right after the CURSOR value: end the line with CR LF and add the "
       "line SOUND = Y (sound on) or SOUND = N (sound off)."},
      {"ends after the cursor CR", "CURSOR = H\r"s, kConfigError,
       "Line 1: The file ends right after the CURSOR line's CR: end the line with CR LF and add "
       "the line SOUND = Y (sound on) or SOUND = N (sound off)."},
      {"ends after CURSOR = ", "CURSOR = "s, kReadError,
       "Line 1: The file ends right after \"CURSOR = \": write H (a horizontal cursor) or V (a "
       "vertical one) after it, end the line with CR LF, and add the line SOUND = Y (sound on) or "
       "SOUND = N (sound off)."},
      {"a CR as the last byte after CURSOR = ", "CURSOR = \r"s, kReadError,
       "Line 1: Nothing follows \"CURSOR = \" but a CR, and the file ends there: write H (a "
       "horizontal cursor) or V (a vertical one) before the CR, end the line with CR LF, and add "
       "the line SOUND = Y (sound on) or SOUND = N (sound off)."},
      {"a semicolon as the last byte", "CURSOR = H;"s, kReadError,
       "Line 1: The file ends at a semicolon in the CURSOR value, where Loftan would skip the rest "
       "of the line: delete the semicolon, end the line with CR LF, and add the line SOUND = Y "
       "(sound on) or SOUND = N (sound off)."},
      {"ends after the cursor line", "CURSOR = H\r\n"s, kReadError,
       "Line 2: The file ends after the CURSOR line, before any SOUND line: add the line SOUND = Y "
       "(sound on) or SOUND = N (sound off), ended by CR LF."},
      {"blank lines, then the end", "CURSOR = H\r\n\r\n  \r\n42\r\n"s, kReadError,
       "Line 5: The file ends after the CURSOR line, before any SOUND line: add the line SOUND = Y "
       "(sound on) or SOUND = N (sound off), ended by CR LF."},
      {"Ctrl-Z after the cursor line", "CURSOR = H\r\n\x1A"s, kReadError,
       "Line 2: The file ends after the CURSOR line, before any SOUND line: add the line SOUND = Y "
       "(sound on) or SOUND = N (sound off), ended by CR LF."},
      {"a comment with letters between", "CURSOR = H\r\n; sound on\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 2: A comment with letters comes before the SOUND line: Loftan takes the first letter "
       "after the CURSOR line, here \"s\" in the comment, for the S of SOUND. Move the comment "
       "below the SOUND line."},
      {"a comment with letters, then the end", "CURSOR = H\r\n;beep"s, kReadError,
       "Line 2: A comment with letters comes before the SOUND line: Loftan takes the first letter "
       "after the CURSOR line, here \"b\" in the comment, for the S of SOUND, and the file ends "
       "before SOUND = is complete. Move the comment below the SOUND line."},
      {"a hash comment between", "CURSOR = H\r\n# sound\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 2: A comment with letters comes before the SOUND line: Loftan takes the first letter "
       "after the CURSOR line, here \"s\" in the comment, for the S of SOUND. Move the comment "
       "below the SOUND line."},
      {"no blank before = in SOUND", "CURSOR = H\r\nSOUND= Y\r\n"s, kConfigError,
       "Line 2: SOUND must be followed by exactly one blank, an equals sign and one blank, as in "
       "SOUND = Y; the line has \"SOUND= Y\"."},
      {"lower-case sound without blanks", "CURSOR = H\r\nsound=y\r\n"s, kConfigError,
       "Line 2: SOUND must be followed by exactly one blank, an equals sign and one blank, as in "
       "SOUND = Y; the line has \"sound=y[CR]\"."},
      {"SOUNDS", "CURSOR = H\r\nSOUNDS= Y\r\n"s, kConfigError,
       "Line 2: SOUND must be followed by exactly one blank, an equals sign and one blank, as in "
       "SOUND = Y; the line has \"SOUNDS= \"."},
      {"a second CURSOR line", "CURSOR = H\r\nCURSOR = V\r\nSOUND = Y\r\n"s, kConfigError,
       "Line 2: A second CURSOR line: the line after the CURSOR line must be SOUND = Y (sound on) "
       "or SOUND = N (sound off)."},
      {"another key name", "CURSOR = H\r\nBEEP = Y\r\n"s, kConfigError,
       "Line 2: Loftan takes the first letter after the CURSOR line for the S of SOUND, and found "
       "\"BEEP = Y\". The second line must be SOUND = Y (sound on) or SOUND = N (sound off)."},
      {"a line break after the S", "CURSOR = H\r\nS\r\nOUND = Y\r\n"s, kConfigError,
       "Line 2: Loftan takes the first letter after the CURSOR line for the S of SOUND, and found "
       "\"S[CR]OUND =\". The second line must be SOUND = Y (sound on) or SOUND = N (sound off)."},
      {"ends inside SOUND = ", "CURSOR = H\r\nSOUND ="s, kReadError,
       "Line 2: The file ends before SOUND = is complete: write SOUND = Y (sound on) or SOUND = N "
       "(sound off), ended by CR LF."},
      {"a CR as the last byte after the S", "CURSOR = H\r\nS\r"s, kReadError,
       "Line 2: The file ends before SOUND = is complete: write SOUND = Y (sound on) or SOUND = N "
       "(sound off), ended by CR LF."},
      {"YES", "CURSOR = H\r\nSOUND = YES\r\n"s, kConfigError,
       "Line 2: The value ends in \"S\": Loftan takes the last character before the line end, "
       "which must be Y (sound on) or N (sound off)."},
      {"Maybe", "Cursor = V\r\nSound = Maybe\r\n"s, kConfigError,
       "Line 2: The value ends in \"e\": Loftan takes the last character before the line end, "
       "which must be Y (sound on) or N (sound off)."},
      {"empty sound value", "CURSOR = H\r\nSOUND = \r\nY\r\n"s, kConfigError,
       "Line 2: Nothing follows \"SOUND = \". Write Y (sound on) or N (sound off) right after it."},
      {"a comment after the sound letter", "CURSOR = H\r\nSOUND = Y ; beep\r\n"s, kConfigError,
       "Line 2: A semicolon in the SOUND value makes Loftan skip the rest of the line and read on "
       "to the end of the file: it read \";\". Delete the semicolon and what follows it on this "
       "line (a comment may only stand on a line of its own, after the SOUND line)."},
      {"a blank after the sound letter", "CURSOR = H\r\nSOUND = N \r\n"s, kConfigError,
       "Line 2: A blank follows the letter: Loftan takes the last character before the line end as "
       "the value. Delete it."},
      {"LF after the sound value only", "CURSOR = H\r\nSOUND = Y\n"s, kConfigError,
       "Line 2: The line ends with LF alone, without CR: Loftan reads a value up to a CR, so it "
       "read on past the line end and found an LF. Save the file with CR LF (Windows line ends, as "
       "Notepad writes them)."},
      {"LF in the sound line, CR later", "CURSOR = H\r\nSOUND = Y\nX\r\n"s, kConfigError,
       "Line 2: The line ends with LF alone, without CR: Loftan reads a value up to a CR, so it "
       "read on past the line end and found \"X\". Save the file with CR LF (Windows line ends, as "
       "Notepad writes them)."},
      {"ends after the sound letter", "CURSOR = H\r\nSOUND = Y"s, kConfigError,
       "Line 2: The file ends right after the SOUND value: end the line with CR LF (Loftan needs "
       "one more byte after the CR)."},
      {"ends after the sound CR", "CURSOR = H\r\nSOUND = Y\r"s, kConfigError,
       "Line 2: The file ends right after the SOUND line's CR: end the line with CR LF (Loftan "
       "needs one more byte after the CR)."},
      {"CR line ends, ends at the last CR", "CURSOR = H\rSOUND = Y\r"s, kConfigError,
       "Line 1: The file ends right after the SOUND line's CR: end the line with CR LF (Loftan "
       "needs one more byte after the CR)."},
      {"ends after SOUND = ", "CURSOR = H\r\nSOUND = "s, kReadError,
       "Line 2: The file ends right after \"SOUND = \": write Y (sound on) or N (sound off) after "
       "it and end the line with CR LF."},
      {"a CR as the last byte after SOUND = ", "CURSOR = H\r\nSOUND = \r"s, kReadError,
       "Line 2: Nothing follows \"SOUND = \" but a CR, and the file ends there: write Y (sound on) "
       "or N (sound off) before the CR and end the line with CR LF."},
      {"a semicolon as the last byte of the sound value", "CURSOR = H\r\nSOUND = ;"s, kReadError,
       "Line 2: The file ends at a semicolon in the SOUND value, where Loftan would skip the rest "
       "of the line: delete the semicolon and end the line with CR LF."},
  };
}

// Runs every row through ReadConfig and then Diagnose, the same two steps the other table tests
// use. Diagnose is handed the outcome and not the file, so whatever a text quotes (line number,
// excerpt, last character) has to be carried by the ConfigOutcome. No language is passed, so this
// also pins that the default wording is the English one.
TEST(ConfigDiagnosis, EveryHostileFileGetsATrueCause) {
  const std::vector<Row> rows = HostileFiles();
  // Guards against a table that was emptied or cut down by mistake, with which the loop below
  // would pass while checking little or nothing. It is a lower bound, so adding rows needs no
  // change here.
  EXPECT_GE(rows.size(), 40u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own myfile, so how far one row was read cannot influence the next. The
    // checks below are EXPECT, not ASSERT, so one wrong row does not hide the results of the rows
    // after it.
    myfile f(row.bytes);
    const ConfigOutcome outcome = ReadConfig(f);
    EXPECT_EQ(outcome.result, row.result);
    EXPECT_EQ(Diagnose(outcome).view(), row.diagnosis);
  }
}

// Uses the table as a sample of long texts and tries each one in every language the program lists,
// English included. The file is read once and the one outcome is worded again for each language.
// Because the loop asks LanguageCount, a newly added language is measured here without any change
// to the test.
TEST(ConfigDiagnosis, FitsItsBufferWithRoomToSpare) {
  for (const Row& row : HostileFiles()) {
    myfile f(row.bytes);
    const ConfigOutcome outcome = ReadConfig(f);
    for (int i = 0; i < LanguageCount(); ++i) {
      SCOPED_TRACE(std::string(row.name) + " in " + std::string(LanguageCode(LanguageAt(i))));
      // The size counts bytes, not letters, and a Cyrillic letter takes two bytes in UTF-8, so the
      // same sentence in Serbian Cyrillic needs far more room than in Latin script. Staying
      // strictly under half the capacity leaves space for findings or translations longer than
      // those in the table.
      EXPECT_LT(Diagnose(outcome, LanguageAt(i)).view().size(), ConfigDiagnosis::kCapacity / 2u);
    }
  }
}

// Every cause in every catalogue's language: a whole translated sentence with its line, every
// placeholder filled, no English left.
TEST(ConfigDiagnosis, EveryCauseIsTranslatedWhole) {
  // What the test needs to know about one translation: the code that selects it and the start of
  // its causes. The word keeps its trailing blank, since the line number is compared directly
  // after it.
  struct Catalogue {
    std::string_view code;
    std::string_view line;  // the word that begins every cause
  };
  // A fixed list, unlike the loop over LanguageCount above: a new language is not checked for
  // leftover English until it has an entry here with its own word for the line.
  const Catalogue catalogues[] = {{"de", "Zeile "}, {"sr@latin", "Red "}, {"sr", "Ред "}};
  // Words of the English causes that no translation keeps.
  const std::string_view english[] = {"Line ", "The ", " the ", " file", " must ", " and ",
                                      " ends ", "ends in", "write", "Delete", "Save", " blank",
                                      " a tab", "sound o", " byte", " value", "{"};
  for (const Catalogue& catalogue : catalogues) {
    const Language language = LanguageOfCode(catalogue.code);
    // If LanguageOfCode gave kEnglish here, the checks below would be run on the English texts and
    // fail row after row without naming the real cause. ASSERT leaves the whole test at once, so
    // the remaining catalogues are not tried either. The code is streamed into the message because
    // no SCOPED_TRACE is active yet.
    ASSERT_NE(language, kEnglish) << catalogue.code;
    for (const Row& row : HostileFiles()) {
      SCOPED_TRACE(std::string(catalogue.code) + ": " + row.name);
      myfile f(row.bytes);
      const ConfigOutcome outcome = ReadConfig(f);
      // Copied into a std::string so that the text does not depend on the object Diagnose
      // returned, which is used only within this statement, while the checks below search it many
      // times.
      const std::string text(Diagnose(outcome, language).view());
      // The same line number as in English.
      const std::string number = std::string(row.diagnosis.substr(5, row.diagnosis.find(':') - 5));
      EXPECT_EQ(text.substr(0, catalogue.line.size() + number.size() + 2),
                std::string(catalogue.line) + number + ": ");
      // The search respects case and the blanks inside the entries, so the German "Byte" does not
      // match " byte". The "{" entry catches a placeholder that was left unfilled. It works
      // because no file in the table contains a brace; a new row whose quoted excerpt held a brace
      // or one of these words would fail here although its translation was right. Such files
      // belong in the test of the findings below.
      for (const std::string_view word : english) {
        EXPECT_EQ(text.find(word), std::string::npos) << "\"" << word << "\" in " << text;
      }
    }
    // Failures to open have no bytes to read, so they stand outside the row loop and are worded by
    // DiagnoseOpen from the failure alone. The list is written out by hand: a new OpenFailure
    // value has to be added here to be checked. kNone is included, so even that value must have a
    // translated text.
    for (const file::OpenFailure failure :
         {file::OpenFailure::kNotFound, file::OpenFailure::kFolder, file::OpenFailure::kReadOnly,
          file::OpenFailure::kUnreadable, file::OpenFailure::kNone}) {
      SCOPED_TRACE(std::string(catalogue.code) + ": open failure " +
                   std::to_string(static_cast<int>(failure)));
      // Catches a text that was never translated even when it contains none of the listed words.
      // Two empty texts would be equal and fail as well.
      EXPECT_NE(DiagnoseOpen(failure, language), DiagnoseOpen(failure, kEnglish));
      for (const std::string_view word : english) {
        EXPECT_EQ(DiagnoseOpen(failure, language).find(word), std::string::npos) << word;
      }
    }
  }
}

// The findings in their places, in each language: numbers, letters, bytes by name, and a file's
// own braces shown as they are (never read as a placeholder).
TEST(ConfigDiagnosis, TheFindingsFillTheTranslatedSentence) {
  // The bytes are a std::string, since one case begins with a zero byte. Here each case brings its
  // own language, so a finding needs a row only in the languages where its wording is of interest.
  struct Case {
    std::string_view code;
    std::string bytes;
    std::string_view diagnosis;
  };
  // The cases pick out findings of different kinds. "CURSOR" fills in a count, 6. The byte 0xC8 is
  // 12 * 16 + 8 = 200 and is not ASCII, so it is named by its number instead of being shown. In
  // the brace cases the 8-byte excerpt is the 7 characters of X{line} and the CR; were the filled
  // sentence searched for placeholders again, {line} would turn into 2 and the comparison would
  // fail.
  const Case cases[] = {
      {"de", "CURSOR"s,
       "Zeile 1: Die Datei endet nach 6 Byte, bevor CURSOR = vollständig ist. Schreiben Sie "
       "CURSOR = H (oder V) in die erste Zeile, dann SOUND = Y (Ton an) oder SOUND = N (Ton aus), "
       "jede Zeile mit CR LF beendet (Windows-Zeilenenden, wie der Editor sie schreibt)."},
      {"de", "CURSOR = H\r\nSOUND = Y\n"s,
       "Zeile 2: Die Zeile endet mit LF allein, ohne CR: Loftan liest einen Wert bis zu einem CR, "
       "hat also über das Zeilenende hinaus gelesen und ein LF gefunden. Speichern Sie die Datei "
       "mit CR LF (Windows-Zeilenenden, wie der Editor sie schreibt)."},
      {"de", "CURSOR = \xC8\r\nSOUND = Y\r\n"s,
       "Zeile 1: Das letzte Zeichen des Werts ist das Byte 200: Loftan nimmt das letzte Zeichen "
       "vor dem Zeilenende, und das muss H (ein waagrechter Cursor) oder V (ein senkrechter) "
       "sein."},
      {"de", "\x00\x01\x02\x03\x04\x05\x06\x07\x08\t"s,
       "Zeile 1: Die erste Zeile muss mit CURSOR = beginnen (dann H oder V); sie beginnt mit "
       "\"[Byte 0][Byte 1][Byte 2][Byte 3][Byte 4][Byte 5][Byte 6][Byte 7][Byte 8]\"."},
      {"sr@latin", "CURSOR = H\r\nBEEP = Y\r\n"s,
       "Red 2: Loftan za prvo slovo reči SOUND uzima prvo slovo iza reda CURSOR i našao je "
       "\"BEEP = Y\". Drugi red mora da bude SOUND = Y (zvuk uključen) ili SOUND = N (zvuk "
       "isključen)."},
      {"sr@latin", "CURSOR = H\r\nSOUND = \r\nY\r\n"s,
       "Red 2: Iza „SOUND = “ nema ničega. Napišite Y (zvuk uključen) ili N (zvuk isključen) "
       "odmah iza toga."},
      {"sr@latin", "CURSOR = H\r\n; sound on\r\nSOUND = Y\r\n"s,
       "Red 2: Ispred reda SOUND stoji komentar sa slovima: Loftan za prvo slovo reči SOUND "
       "uzima prvo slovo iza reda CURSOR, ovde \"s\" u komentaru. Premestite komentar ispod "
       "reda SOUND."},
      {"sr", "CURSOR\t= H\r\nSOUND = Y\r\n"s,
       "Ред 1: Иза CURSOR мора да стоји тачно један размак, знак једнакости и један размак, као "
       "у CURSOR = H; ред почиње са \"CURSOR[tab]= \"."},
      {"sr", "CURSOR = H ;underline"s,
       "Ред 1: Због тачке и зареза у вредности CURSOR Loftan прескаче остатак реда и чита даље "
       "до краја датотеке: прочитао је \";\". Обришите тачку и зарез и све што иза ње стоји у "
       "овом реду (коментар сме да стоји само у посебном реду, иза реда SOUND)."},
      {"en", "CURSOR = H\r\nX{line}\r\n"s,
       "Line 2: Loftan takes the first letter after the CURSOR line for the S of SOUND, and found "
       "\"X{line}[CR]\". The second line must be SOUND = Y (sound on) or SOUND = N (sound off)."},
      {"de", "CURSOR = H\r\nX{line}\r\n"s,
       "Zeile 2: Loftan nimmt den ersten Buchstaben nach der CURSOR-Zeile als das S von SOUND und "
       "fand \"X{line}[CR]\". Die zweite Zeile muss SOUND = Y (Ton an) oder SOUND = N (Ton aus) "
       "sein."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + ": " + c.bytes);
    myfile f(c.bytes);
    // Reading, wording and comparing are one expression, so the objects returned on the way live
    // until the comparison is done and the view stays valid. The whole text is compared, which
    // makes a changed translation show up here as well as in its catalogue.
    EXPECT_EQ(Diagnose(ReadConfig(f), LanguageOfCode(c.code)).view(), c.diagnosis);
  }
}

// Changes the environment of the whole test process, not just of one test, so each test that sets
// a variable has to reset it before it ends. The standard library has no portable call for this,
// hence the two branches.
void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  // The final 1 lets the call replace a value that is already there; with 0 a second case would
  // keep the report path of the first.
  setenv(name, value.c_str(), 1);
#endif
}

// Reads the raw bytes: binary mode leaves line ends alone, and istreambuf_iterator does not skip
// blanks as a formatted read would. A file that cannot be opened gives an empty string rather than
// an error, so a missing report shows up as a mismatch with the expected text.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kDiagnosisVariable = "LOFTAN_DIAGNOSIS_FILE";
// The exit statuses a launcher sees: 77 goes with the configuration error line on the console, and
// 100 is the same number that the runtime error line of the read error case prints.
constexpr int kConfigErrorStatus = 77;
constexpr int kReadErrorStatus = 100;

// The launcher's route: InitConfig ends the program (a death test's child) after writing the
// diagnosis into the file the variable names; the console line is unchanged.
TEST(ConfigDiagnosisDeathTest, GoesIntoTheFileALauncherNames) {
  // One start of the program. The function make puts the folder into the state to be refused, or
  // leaves it as it is; status and console are what the child process must end with; diagnosis is
  // what the report must hold afterwards. The diagnosis is an owned string here, since some cases
  // copy it from DiagnoseOpen instead of using a literal.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    int status;
    const char* console;  // a regular expression
    std::string diagnosis;
  };
  // Matched against what the child writes to standard error. It is anchored at both ends with the
  // line feed inside, so any extra output there, such as the diagnosis itself, fails the case. The
  // dots are escaped, as a bare one would match any character.
  const char* kConfigLine = "^LOFTAN: Configuration error\\. Please consult the manual\\.\n$";
  const std::vector<Case> cases = {
      {"no file", [](const fs::path&) {}, kConfigErrorStatus, kConfigLine,
       std::string(DiagnoseOpen(file::OpenFailure::kNotFound))},
      {"a folder", [](const fs::path& d) { fs::create_directory(d / "loftan.ini"); },
       kConfigErrorStatus, kConfigLine, std::string(DiagnoseOpen(file::OpenFailure::kFolder))},
      {"read-only",
       [](const fs::path& d) {
         // The temporary stream is closed at the end of this statement, so the bytes are on file
         // before the permissions change. The order cannot be turned round: a file that is already
         // read-only could not be opened for writing. Binary mode keeps CR LF from becoming CR CR
         // LF on Windows.
         std::ofstream(d / "loftan.ini", std::ios::binary) << test::kIniCursorHSoundY;
         fs::permissions(d / "loftan.ini", fs::perms::owner_read);
       },
       kConfigErrorStatus, kConfigLine, std::string(DiagnoseOpen(file::OpenFailure::kReadOnly))},
      {"a comment after the letter",
       [](const fs::path& d) {
         // The + is done before the <<, so one joined string is written. The bytes are those of
         // the table row with the same name, and so is the expected text: a change to that wording
         // has to be made in both places.
         std::ofstream(d / "loftan.ini", std::ios::binary) << "CURSOR = V ; bar\r\n" + kSoundLine;
       },
       kConfigErrorStatus, kConfigLine,
       "Line 1: A semicolon in the CURSOR value makes Loftan skip the rest of the line and take "
       "the value from the end of the next line: it read \"Y\". Delete the semicolon and what "
       "follows it on this line (a comment may only stand on a line of its own, after the SOUND "
       "line)."},
      {"ends after the cursor line",
       [](const fs::path& d) {
         std::ofstream(d / "loftan.ini", std::ios::binary) << "CURSOR = H\r\n";
       },
       kReadErrorStatus, "^Runtime error 100 at 0003:0004\\.\n$",
       "Line 2: The file ends after the CURSOR line, before any SOUND line: add the line SOUND = "
       "Y (sound on) or SOUND = N (sound off), ended by CR LF."},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Each case depends on a folder with no loftan.ini left in it. The first expects kNotFound,
    // and the folder case leaves a directory of that very name, on which the next case could not
    // write its file.
    const fs::path folder = test::TestFolder("diagnosis");
    row.make(folder);
    const fs::path report = folder / "diagnosis.txt";
    // The report has to exist before the child runs, because the program does not create it, as
    // the next test shows. The old text proves that it is replaced: a diagnosis appended to it
    // would not match.
    std::ofstream(report) << "old text, replaced";
    SetEnvironment(kDiagnosisVariable, report.string());
    const std::string dir = folder.string();
    // InitConfigIn runs in a child process, so its exit does not end the test, and the parent goes
    // on to read the report. The variable is set before this line because the child takes over its
    // environment. If InitConfigIn returned instead of exiting, the case would fail.
    EXPECT_EXIT(test::InitConfigIn(dir), testing::ExitedWithCode(row.status), row.console);
    SetEnvironment(kDiagnosisVariable, "");
    EXPECT_EQ(Contents(report), row.diagnosis);
    std::error_code ignored;
    // Gives the read-only file its write permission back so that it can be replaced or deleted
    // later; Windows refuses to delete a read-only file. The case without a file has nothing to
    // change, and the overload with an error code reports that in ignored where the other one
    // would throw.
    fs::permissions(folder / "loftan.ini", fs::perms::owner_all, ignored);
  }
}

// The program makes no file of its own, and follows no link, for the variable.
TEST(ConfigDiagnosisDeathTest, WritesOnlyAFileThatIsThere) {
  // The counterpart of the test above: the program is refused in the same way, but the variable
  // names a path it must not write to. The exit status has to stay the same, so a report that
  // cannot be delivered does not change how the program ends.
  const fs::path folder = test::TestFolder("diagnosis");
  const fs::path absent = folder / "absent.txt";
  SetEnvironment(kDiagnosisVariable, absent.string());
  const std::string dir = folder.string();
  // Nothing puts a loftan.ini into this folder, so this is the same refusal as the case without a
  // file above, and it ends with the configuration error status.
  EXPECT_EXIT(test::InitConfigIn(dir), testing::ExitedWithCode(kConfigErrorStatus), "");
  EXPECT_FALSE(fs::exists(absent));
#ifndef _WIN32
  // The target is an ordinary existing file, the kind the program does write to when it is named
  // directly, so the link is the only difference. This part is left out on Windows, where creating
  // a symbolic link often needs a special privilege.
  const fs::path target = folder / "target.txt";
  std::ofstream(target) << "kept";
  const fs::path link = folder / "link.txt";
  fs::create_symlink(target, link);
  SetEnvironment(kDiagnosisVariable, link.string());
  EXPECT_EXIT(test::InitConfigIn(dir), testing::ExitedWithCode(kConfigErrorStatus), "");
  // Reads the target, not the link: had the program followed the link, the diagnosis would now
  // stand here in place of the old text.
  EXPECT_EQ(Contents(target), "kept");
#endif
  // Both parts leave the variable pointing into this test's folder, so it is reset once at the end
  // for whatever test runs next in the process.
  SetEnvironment(kDiagnosisVariable, "");
}

}  // namespace
}  // namespace loftan
