// The loftan.ini reader: its format as a table of small files read from memory and from real
// files, the opening rules, InitConfig's two ways of ending the program, and the same faults
// seen through the whole program before anything is drawn.
#include "config/config.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/inotify.h>
#include <sys/stat.h>  // mkfifo
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "config_in_folder.h"
#include "main/globals.h"
#include "run_headless.h"

namespace loftan {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

// The low 8 bits of 333: 333 - 256 = 77. The tests compare this with a child's exit status, while
// the trace of the same run is expected to end with the full number, as "exit 333".
constexpr int kConfigErrorStatus = 77;  // 333 as the OS keeps it
constexpr int kReadErrorStatus = 100;
// Without its line end, which ConfigProgram adds when it compares. The death test spells the same
// sentence as a regular expression of its own, so a change of wording goes in both places.
const std::string kConfigErrorLine = "LOFTAN: Configuration error. Please consult the manual.";

constexpr auto kAccepted = ConfigResult::kAccepted;
constexpr auto kConfigError = ConfigResult::kConfigError;
constexpr auto kReadError = ConfigResult::kReadError;

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  // A death test's child gets its parent's folder again: the file it reads is the one made.
  TempFolder() : path_(test::TestFolder("config")) {}
  // The calls take an error_code because an exception must not leave a destructor. The folder gets
  // its owner's rights back first, since listing and deleting its entries depend on them; then the
  // files, then the removal.
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Windows deletes no read-only file.
    for (const auto& entry : fs::directory_iterator(path_, ignored)) {
      // This call follows symbolic links, so for a dangling link it fails; that error is dropped
      // like the others and remove_all still deletes the link itself.
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  // Replaces a file of the same name, which lets one folder serve a whole table of rows. The
  // stream closes on return, so the caller can open the file or change its permissions at once.
  fs::path Write(const std::string& name, std::string_view bytes) const {
    const fs::path file = path_ / name;
    // Binary mode, or Windows would turn each LF into CR LF and the rows with bare LF or CR line
    // ends would test other bytes than they show.
    std::ofstream out(file, std::ios::binary);
    // Written by size rather than up to a terminator: one row has a zero byte between its two
    // entries.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  fs::path path_;
};

// One input and what the reader must report for it. The two letters are what had been read when
// the reader stopped, so a rejected file can still show them: "CURSOR = HORIZONTAL" is refused
// with cursor 'L', and a file that breaks off after a good cursor line gives 'H' and 0.
struct Case {
  const char* name;
  std::string bytes;
  ConfigResult result;
  char cursor = 0;  // as read; checked for every row
  char sound = 0;
  ConfigField field = ConfigField::kNone;  // checked for read errors
  ReadSite site = ReadSite::kNone;
};

// The rows pin these rules. The first key is 9 bytes, "CURSOR = ". A value runs to the next CR and
// its last byte counts. A semicolon in a value skips to the line's end and the value goes on
// behind it; a skip with no byte left to read is a read error, as in "CURSOR = H;". Bytes after
// the cursor line are passed over up to a letter, parenthesis, comma or full stop, which stands
// for the S, and the next 7 bytes must be "OUND = ". At least one byte must follow the sound
// line's CR.
std::vector<Case> FormatCases() {
  // A good second entry for rows whose point lies before it. Where such a row is refused at the
  // cursor, its expected sound stays 0, which shows that the reader stopped there.
  const std::string sound_line = "SOUND = Y\r\n";
  return {
      {"worked example", "CURSOR = H\r\nSOUND = Y\r\n", kAccepted, 'H', 'Y'},
      {"empty file", "", kReadError, 0, 0, ConfigField::kFirstKey, ReadSite::kReadStrN},
      {"fewer than 9 bytes", "CURSOR =", kReadError, 0, 0, ConfigField::kFirstKey,
       ReadSite::kReadStrN},
      {"8 wrong bytes: the read error comes first", "CURSOR=H", kReadError, 0, 0,
       ConfigField::kFirstKey, ReadSite::kReadStrN},
      {"lower case keeps its case", "cursor = h\r\nsound = n\r\n", kAccepted, 'h', 'n'},
      {"mixed case keeps its case", "CuRsOr = v\r\nSoUnD = y\r\n", kAccepted, 'v', 'y'},
      {"no blanks around the equals signs", "CURSOR=H\r\nSOUND=Y\r\n", kConfigError},
      {"two blanks before the equals sign", "CURSOR  = H\r\n" + sound_line, kConfigError},
      {"a tab instead of a blank", "CURSOR\t= H\r\n" + sound_line, kConfigError},
      {"a blank before CURSOR", " CURSOR = H\r\n" + sound_line, kConfigError},
      {"an empty line before CURSOR", "\r\nCURSOR = H\r\n" + sound_line, kConfigError},
      {"a comment line before CURSOR", "; loftan\r\nCURSOR = H\r\n" + sound_line, kConfigError},
      {"the two lines in the other order", "SOUND = Y\r\nCURSOR = H\r\n", kConfigError},
      {"empty cursor value", "CURSOR = \r\n" + sound_line, kConfigError, 0},
      {"HORIZONTAL ends in L", "CURSOR = HORIZONTAL\r\n" + sound_line, kConfigError, 'L'},
      {"only the last byte of the field counts", "CURSOR = xyzV\r\n" + sound_line, kAccepted, 'V',
       'Y'},
      {"a blank after the letter", "CURSOR = H \r\n" + sound_line, kConfigError, ' '},
      {"a comment after the letter runs into the next line",
       "CURSOR = H ; underline\r\n" + sound_line, kConfigError, 'Y'},
      {"a semicolon field goes on in the next line", "CURSOR = ;underline\r\nH\r\n" + sound_line,
       kAccepted, 'H', 'Y'},
      {"a semicolon before an empty line is the value", "CURSOR = ;underline\r\n\r\n" + sound_line,
       kConfigError, ';'},
      {"a comment that runs to the end of the file", "CURSOR = H ;underline", kConfigError, ';'},
      {"LF line ends: the field runs to the end", "CURSOR = H\nSOUND = Y\n", kConfigError, '\n'},
      {"CR line ends with one byte after", "CURSOR = H\rSOUND = Y\rx", kAccepted, 'H', 'Y'},
      {"CR line ends, file ends at the last CR", "CURSOR = H\rSOUND = Y\r", kConfigError, 'H', 'Y'},
      {"ends after the cursor letter", "CURSOR = H", kConfigError, 'H'},
      {"ends after the cursor CR", "CURSOR = H\r", kConfigError, 'H'},
      {"ends after CURSOR = ", "CURSOR = ", kReadError, 0, 0, ConfigField::kCursorValue,
       ReadSite::kReadStrC},
      {"ends after the cursor line", "CURSOR = H\r\n", kReadError, 'H', 0, ConfigField::kSeparator,
       ReadSite::kSeparator},
      {"empty lines between the entries", "CURSOR = H\r\n\r\n\r\n" + sound_line, kAccepted, 'H',
       'Y'},
      {"blanks, digits and semicolons between", "CURSOR = H\r\n   \r\n42;;\r\n\r\n" + sound_line,
       kAccepted, 'H', 'Y'},
      {"bytes outside the lead set between", "CURSOR = H\r\n\0\x1A{~\x80\xFF"s + sound_line,
       kAccepted, 'H', 'Y'},
      {"a comment with a letter between", "CURSOR = H\r\n; sound on\r\n" + sound_line, kConfigError,
       'H'},
      {"a comment letter, then the file runs out", "CURSOR = H\r\n;beep", kReadError, 'H', 0,
       ConfigField::kSecondKey, ReadSite::kReadStrN},
      {"another letter for the S", "CURSOR = H\r\nxOUND = y\r\n", kAccepted, 'H', 'y'},
      {"a parenthesis for the S", "CURSOR = H\r\n(OUND = N\r\n", kAccepted, 'H', 'N'},
      {"a closing parenthesis for the S", "CURSOR = H\r\n)OUND = N\r\n", kAccepted, 'H', 'N'},
      {"a comma for the S", "CURSOR = H\r\n,OUND = N\r\n", kAccepted, 'H', 'N'},
      {"a full stop for the S", "CURSOR = H\r\n.OUND = N\r\n", kAccepted, 'H', 'N'},
      {"a digit before SOUND", "CURSOR = H\r\n1SOUND = Y\r\n", kAccepted, 'H', 'Y'},
      {"no blank between SOUND and the equals sign", "CURSOR = H\r\nSOUND= Y\r\n", kConfigError,
       'H'},
      {"YES ends in S", "CURSOR = H\r\nSOUND = YES\r\n", kConfigError, 'H', 'S'},
      {"empty sound value", "CURSOR = H\r\nSOUND = \r\nY\r\n", kConfigError, 'H', 0},
      {"ends after the sound letter", "CURSOR = H\r\nSOUND = Y", kConfigError, 'H', 'Y'},
      {"ends after the sound CR", "CURSOR = H\r\nSOUND = Y\r", kConfigError, 'H', 'Y'},
      {"any text after the sound line", "CURSOR = H\r\n" + sound_line + "; whatever \x1A\r\n",
       kAccepted, 'H', 'Y'},
      {"Ctrl-Z means nothing", "CURSOR = \x1AH\r\x1ASOUND = Y\r\x1A", kAccepted, 'H', 'Y'},
      {"ends within the second key", "CURSOR = H\r\nSOUND =", kReadError, 'H', 0,
       ConfigField::kSecondKey, ReadSite::kReadStrN},
      {"ends after OUND = ", "CURSOR = H\r\nSOUND = ", kReadError, 'H', 0, ConfigField::kSoundValue,
       ReadSite::kReadStrC},
      {"a CR as the last byte opens the first key", "\r", kReadError, 0, 0, ConfigField::kFirstKey,
       ReadSite::kIgnoreToEol},
      {"a CR as the last byte opens the cursor value", "CURSOR = \r", kReadError, 0, 0,
       ConfigField::kCursorValue, ReadSite::kIgnoreToEol},
      {"a semicolon as the last byte of the cursor value", "CURSOR = H;", kReadError, 'H', 0,
       ConfigField::kCursorValue, ReadSite::kIgnoreToEol},
      {"a CR as the last byte opens the second key", "CURSOR = H\r\nS\r", kReadError, 'H', 0,
       ConfigField::kSecondKey, ReadSite::kIgnoreToEol},
      {"a semicolon as the last byte of the sound value", "CURSOR = H\r\nSOUND = ;", kReadError,
       'H', 0, ConfigField::kSoundValue, ReadSite::kIgnoreToEol},
      // A key skips a line only at its first byte; a skip here would run out of bytes.
      {"a semicolon inside a key is a plain byte", "CURSOR = H\r\nSOU;abcd", kConfigError, 'H'},
      // Longer than the file buffer and than any 16-bit count.
      {"a very long cursor field", "CURSOR = " + std::string(70000, 'x') + "V\r\n" + sound_line,
       kAccepted, 'V', 'Y'},
  };
}

// Field and site are compared for read errors alone, since the rows of other results leave them at
// their defaults. The failed check and its line number have a table of their own in
// NamesTheFailedCheckAndItsLine.
void ExpectOutcome(const Case& row, const ConfigOutcome& got) {
  EXPECT_EQ(got.result, row.result);
  EXPECT_EQ(got.cursor, row.cursor);
  EXPECT_EQ(got.sound, row.sound);
  if (row.result == kReadError) {
    EXPECT_EQ(got.field, row.field);
    EXPECT_EQ(got.site, row.site);
  }
}

// Runs each row twice with the same expectations, from memory and through a real file, so a
// difference between the two sources shows up under the row's name.
TEST(ConfigReader, FormatFromMemoryAndFromFiles) {
  const TempFolder folder;
  for (const Case& row : FormatCases()) {
    SCOPED_TRACE(row.name);
    {
      myfile f(row.bytes);
      const ConfigOutcome got = ReadConfig(f);
      ExpectOutcome(row, got);
      // In memory a read fails only when every byte is used up.
      const auto size = static_cast<std::int64_t>(row.bytes.size());
      // A configuration error has no such rule: a wrong key stops the reader early, while a value
      // without a CR takes it to the end.
      if (got.result == kReadError) {
        EXPECT_EQ(f.Position(), size);
      }
      // Acceptance needs a byte after the sound line's CR, and that byte is left unread. Hence
      // strictly less: "SOUND = Y\r" at the end of the file is refused.
      if (got.result == kAccepted) {
        EXPECT_LT(f.Position(), size);
      }
    }
    {
      // Overwrites the file of the row before; the reader of that row has gone out of scope by
      // then.
      const fs::path file = folder.Write("loftan.ini", row.bytes);
      myfile f;
      ASSERT_TRUE(f.Open(file.string().c_str()));
      ExpectOutcome(row, ReadConfig(f));
    }
  }
}

TEST(ConfigReader, WorkedExampleStopsAtTheSoundCr) {
  constexpr std::string_view kExample = "CURSOR = H\r\nSOUND = Y\r\n";
  ASSERT_EQ(kExample.size(), 23u);
  myfile f(kExample);
  const ConfigOutcome got = ReadConfig(f);
  EXPECT_EQ(got.result, kAccepted);
  EXPECT_EQ(got.cursor, 'H');
  EXPECT_EQ(got.sound, 'Y');
  // Byte 23, the last LF, is never read.
  EXPECT_EQ(f.Position(), 22);
}

// Which check a broken file failed, and on which line, for the message that says what to fix.
TEST(ConfigReader, NamesTheFailedCheckAndItsLine) {
  // The line is 1 plus the LFs passed so far, and 0 for an accepted file. A read error names a
  // line but no check, as the bytes ran out before anything could be compared.
  struct Row {
    std::string_view name;
    // A plain literal becomes a view that ends at its first zero byte, so a row containing one
    // would need the sv suffix.
    std::string_view bytes;
    ConfigResult result;
    ConfigCheck check;
    int line;
  };
  const std::vector<Row> rows = {
      {"wrong first key", "CURSOR: H\r\nSOUND = Y\r\n", kConfigError, ConfigCheck::kFirstKey, 1},
      {"a skipped line counts: the key then fails on line 2", ";x\r\nCURSOR = H\r\n", kConfigError,
       ConfigCheck::kFirstKey, 2},
      {"wrong cursor letter", "CURSOR = X\r\nSOUND = Y\r\n", kConfigError,
       ConfigCheck::kCursorValue, 1},
      {"ends after the cursor", "CURSOR = H\r", kConfigError, ConfigCheck::kEndsAfterCursor, 1},
      {"LF line ends: the field ran to the end", "CURSOR = H\nSOUND = Y\n", kConfigError,
       ConfigCheck::kCursorValue, 3},
      {"an LF line end on the sound line", "CURSOR = H\r\nSOUND = Y\nX\r\n", kConfigError,
       ConfigCheck::kSoundValue, 3},
      {"wrong second key", "CURSOR = H\r\nSOUNDS= Y\r\n", kConfigError, ConfigCheck::kSecondKey, 2},
      {"wrong sound letter", "CURSOR = H\r\nSOUND = J\r\n", kConfigError, ConfigCheck::kSoundValue,
       2},
      {"no LF after the sound CR", "CURSOR = H\r\nSOUND = Y\r", kConfigError,
       ConfigCheck::kEndsAfterSound, 2},
      {"ends inside the first key", "CURSOR", kReadError, ConfigCheck::kNone, 1},
      {"ends inside the second key", "CURSOR = H\r\nSOU", kReadError, ConfigCheck::kNone, 2},
      {"accepted", "CURSOR = H\r\nSOUND = Y\r\n", kAccepted, ConfigCheck::kNone, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    myfile f(row.bytes);
    const ConfigOutcome got = ReadConfig(f);
    EXPECT_EQ(got.result, row.result);
    EXPECT_EQ(got.check, row.check);
    EXPECT_EQ(got.line, row.line);
  }
}

// The reading routines by themselves, for the cases that the tables above show only through a
// whole file.
TEST(ConfigReader, RoutinesReadWhatTheyPromise) {
  {
    SCOPED_TRACE("ReadStrN of 0 bytes reads nothing, even from an empty file");
    myfile f(""sv);
    EXPECT_TRUE(ReadStrN(f, 0).empty());
    // A negative count is treated like 0; neither touches the file, so neither can fail.
    EXPECT_TRUE(ReadStrN(f, -1).empty());
    EXPECT_FALSE(f.Failed());
  }
  {
    SCOPED_TRACE("ReadStrN reads all n bytes but keeps 255");
    const std::string bytes(300, 'k');
    myfile f(bytes);
    // The text kept is cut at 255 bytes, but the position moves by the full count, so the next
    // read starts behind the whole field and not inside it.
    EXPECT_EQ(ReadStrN(f, 300).size(), 255);
    EXPECT_EQ(f.Position(), 300);
  }
  {
    SCOPED_TRACE("ReadStrN's skipped line does not count towards n");
    // The CR as first byte is kept and counts as one; "skipped" and its LF are dropped; A and B
    // make up the three. C stays unread.
    myfile f("\rskipped\nABC"sv);
    EXPECT_EQ(ReadStrN(f, 3), "\rAB"sv);
  }
  {
    SCOPED_TRACE("ReadStrC without a terminator gives the file's last byte");
    myfile f("abc"sv);
    // The end of the file closes a field without a failure. That is why "CURSOR = H" with no CR is
    // a configuration error and not a read error.
    EXPECT_EQ(ReadStrC(f, '\r'), 'c');
    EXPECT_FALSE(f.Failed());
  }
  {
    SCOPED_TRACE("a failed read stops every later one");
    myfile f("ab"sv);
    // The bytes read before the failure are still returned, so a caller has to ask Failed() to
    // tell a short text from a full one.
    EXPECT_EQ(ReadStrN(f, 3), "ab"sv);
    ASSERT_TRUE(f.Failed());
    EXPECT_EQ(f.FailedSite(), ReadSite::kReadStrN);
    // A letter that is not in the file: finding it unchanged shows that a failed read leaves its
    // target alone.
    char c = 'q';
    // Passes another site than the one that failed, so that overwriting the recorded site would be
    // noticed below.
    EXPECT_FALSE(f.Read(c, ReadSite::kSeparator));
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(f.FailedSite(), ReadSite::kReadStrN);  // the first failure is the one reported
  }
}

// Rows that need what Windows lacks are skipped there, saying why.
constexpr const char* kNoFifos = "Windows has no FIFOs";
constexpr const char* kNoSymlinks =
    "symbolic links need a privilege on Windows (administrator or developer mode)";

// Returns void because gtest's fatal checks need it. Such a failure leaves this helper only, and
// the calling test goes on.
void MakeFifo(const fs::path& path) {
#ifdef _WIN32
  // Fails instead of doing nothing: rows that need a FIFO are expected to be filtered out by
  // RunsHere first.
  FAIL() << "no FIFO at " << path.string() << ": " << kNoFifos;
#else
  // Asks for read and write bits, so that a refusal comes from the kind of file and not from
  // missing write permission.
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
#endif
}

// Whether this row runs here; on Windows a row that needs FIFOs or symbolic links says why not.
bool RunsHere(const char* name, const char* skip_on_windows) {
#ifdef _WIN32
  // A null reason means that the row runs on every platform.
  if (skip_on_windows != nullptr) {
    // Not gtest's "[  SKIPPED ]" mark: CTest would take the whole test for skipped.
    std::cout << "row '" << name << "' not run on Windows: " << skip_on_windows << "\n";
    return false;
  }
#else
  (void)name;
  (void)skip_on_windows;
#endif
  return true;
}

// What is at the name loftan.ini decides whether it opens at all.
TEST(ConfigOpen, OnlyAWritableRegularFileOpens) {
  constexpr std::string_view kGood = "CURSOR = H\r\nSOUND = Y\r\n";
  // Each row puts something, or nothing, at the name loftan.ini in an empty folder and says
  // whether Open takes it.
  struct OpenCase {
    const char* name;
    std::function<void(const TempFolder&)> make;
    bool opens;
    // Last and defaulted, so rows that run everywhere can leave it out.
    const char* skip_on_windows = nullptr;
  };
  const std::vector<OpenCase> cases = {
      {"writable file", [&](const TempFolder& t) { t.Write("loftan.ini", kGood); }, true},
      {"missing", [](const TempFolder&) {}, false},
      {"a directory", [](const TempFolder& t) { fs::create_directory(t.path() / "loftan.ini"); },
       false},
      // Root could open these for writing; the missing write bits still make them read-only.
      {"read-only for everyone",
       [&](const TempFolder& t) {
         // The file is written first and loses its write bits afterwards. The call replaces the
         // whole mode, here with 0444.
         fs::permissions(t.Write("loftan.ini", kGood),
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       false},
      {"readable by the owner alone, not writable",
       [&](const TempFolder& t) {
         // Mode 0400: being readable is not enough for Open.
         fs::permissions(t.Write("loftan.ini", kGood), fs::perms::owner_read);
       },
       false},
      {"a FIFO (must not hang)", [](const TempFolder& t) { MakeFifo(t.path() / "loftan.ini"); },
       false, kNoFifos},
      {"a link to a writable file",
       [&](const TempFolder& t) {
         t.Write("real.ini", kGood);
         // The target is relative to the link's own folder, so the link works whatever the current
         // directory is.
         fs::create_symlink("real.ini", t.path() / "loftan.ini");
       },
       true, kNoSymlinks},
      {"a dangling link",
       [](const TempFolder& t) { fs::create_symlink("nowhere.ini", t.path() / "loftan.ini"); },
       false, kNoSymlinks},
      {"a link to a device",
       [](const TempFolder& t) { fs::create_symlink("/dev/null", t.path() / "loftan.ini"); }, false,
       kNoSymlinks},
  };
  for (const OpenCase& row : cases) {
    SCOPED_TRACE(row.name);
    if (!RunsHere(row.name, row.skip_on_windows)) continue;
    // A new folder for each row, since a directory or link left at the name would get in the way
    // of the next row.
    const TempFolder folder;
    row.make(folder);
    myfile f;
    const bool opened = f.Open((folder.path() / "loftan.ini").string().c_str());
    EXPECT_EQ(opened, row.opens);
    if (opened) {
      // Opening alone proves little; through a link too, the bytes must be those of the good file.
      EXPECT_EQ(ReadConfig(f).result, kAccepted);
    } else {
      char c = 0;
      // After a refused Open a read must report failure, and do so without waiting.
      EXPECT_FALSE(f.Read(c, ReadSite::kReadStrN));
    }
  }
}

// A FIFO at the name, or behind a link there, is refused without being opened at all: the
// kernel reports every open of the FIFO to a watch on it.
TEST(ConfigOpen, AFifoIsRefusedWithoutBeingOpened) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFifos;
#else
  struct FifoCase {
    const char* name;
    const char* fifo;  // made in the folder; loftan.ini is the FIFO or a link to it
  };
  const FifoCase cases[] = {{"the FIFO itself", "loftan.ini"}, {"a link to a FIFO", "pipe"}};
  for (const FifoCase& row : cases) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    const fs::path fifo = folder.path() / row.fifo;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // The first row's FIFO already has the name that Open is given; the second needs a link from
    // that name to "pipe".
    if (fifo.filename() != "loftan.ini") fs::create_symlink(row.fifo, folder.path() / "loftan.ini");
    // Non-blocking, because the passing case has no event at all and a plain read would then wait
    // for ever.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Set after the FIFO exists and before Open runs, or an open could go unseen. It watches the
    // FIFO itself, so an open through the link counts as well.
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    myfile f;
    EXPECT_FALSE(f.Open((folder.path() / "loftan.ini").c_str()));
    // The kernel writes inotify_event records into the buffer, which therefore needs their
    // alignment.
    alignas(inotify_event) char events[4096];
    // With no event waiting the read gives -1; a positive count means that at least one open was
    // recorded.
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);
  }
#endif
}

// InitConfig ends the program itself, in the current directory; each run is a child process.
TEST(InitConfigDeathTest, FaultsEndTheProgramWithTheirLineAndStatus) {
  struct DeathCase {
    const char* name;
    std::function<void(const TempFolder&)> make;
    int status;
    const char* line;  // a regular expression over the console
  };
  // Anchored at both ends, so any further output from the child fails the match. The full stops
  // are escaped to match only themselves.
  const char* kConfigLine = "^LOFTAN: Configuration error\\. Please consult the manual\\.\n$";
  // The two numbers of a runtime error go with the field and site that FormatCases expects for the
  // same bytes: the empty file is kFirstKey in kReadStrN and 0001:0001, the cursor line alone is
  // kSeparator in kSeparator and 0003:0004, and the last row is kSoundValue in kIgnoreToEol and
  // 0005:0003.
  const std::vector<DeathCase> cases = {
      {"no file", [](const TempFolder&) {}, kConfigErrorStatus, kConfigLine},
      {"a directory", [](const TempFolder& t) { fs::create_directory(t.path() / "loftan.ini"); },
       kConfigErrorStatus, kConfigLine},
      {"read-only",
       [](const TempFolder& t) {
         fs::permissions(t.Write("loftan.ini", test::kIniCursorHSoundY), fs::perms::owner_read);
       },
       kConfigErrorStatus, kConfigLine},
      {"bad key", [](const TempFolder& t) { t.Write("loftan.ini", "CURSOR: H\r\nSOUND = Y\r\n"); },
       kConfigErrorStatus, kConfigLine},
      {"empty", [](const TempFolder& t) { t.Write("loftan.ini", ""); }, kReadErrorStatus,
       "^Runtime error 100 at 0001:0001\\.\n$"},
      {"ends after the cursor line",
       [](const TempFolder& t) { t.Write("loftan.ini", "CURSOR = H\r\n"); }, kReadErrorStatus,
       "^Runtime error 100 at 0003:0004\\.\n$"},
      {"semicolon last in the sound value",
       [](const TempFolder& t) { t.Write("loftan.ini", "CURSOR = H\r\nSOUND = ;"); },
       kReadErrorStatus, "^Runtime error 100 at 0005:0003\\.\n$"},
  };
  for (const DeathCase& row : cases) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    row.make(folder);
    const std::string dir = folder.path().string();
    // The call has to end the child: if InitConfig came back, EXPECT_EXIT would fail even with the
    // right text on the console.
    EXPECT_EXIT(test::InitConfigIn(dir), testing::ExitedWithCode(row.status), row.line);
  }
}

TEST(InitConfig, AcceptedFileSetsBothValuesAsWritten) {
  const TempFolder folder;
  folder.Write("loftan.ini", "Cursor = v\r\nSound = n\r\n");
  // The current directory and the two globals belong to the whole process, so they are saved here
  // and put back for the tests that follow.
  const fs::path before = fs::current_path();
  const char saved_cursor = CursorShape;
  const char saved_sound = SoundYN;
  fs::current_path(folder.path());
  const bool accepted = InitConfig();
  // Goes back before the results are checked and before the folder is removed; Windows does not
  // delete a directory that is some process's current one.
  fs::current_path(before);
  EXPECT_TRUE(accepted);
  // Lower case, as in the file: the letters are checked without regard to case but stored
  // unchanged.
  EXPECT_EQ(CursorShape, 'v');
  EXPECT_EQ(SoundYN, 'n');
  // Reached even when a check above fails, because EXPECT does not leave the test.
  CursorShape = saved_cursor;
  SoundYN = saved_sound;
}

// The whole program: a bad file ends it with one console line, before graphics open.
TEST(ConfigProgram, FaultsEndTheRunBeforeAnythingIsDrawn) {
  // The exit number appears twice: status is what the parent process sees, exit_event what the
  // program itself logs last, so 77 goes with "exit 333" and 100 with "exit 100".
  struct ProgramCase {
    const char* name;
    // Kept apart from ini because an absent file and an empty one end differently, the first with
    // a configuration error and the second with a read error.
    bool has_ini;
    std::string ini;
    int status;
    std::string line;
    std::string exit_event;
  };
  const std::vector<ProgramCase> cases = {
      {"no file", false, "", kConfigErrorStatus, kConfigErrorLine, "exit 333"},
      {"LF line ends", true, "CURSOR = H\nSOUND = Y\n", kConfigErrorStatus, kConfigErrorLine,
       "exit 333"},
      {"ends at the sound CR", true, "CURSOR = H\r\nSOUND = Y\r", kConfigErrorStatus,
       kConfigErrorLine, "exit 333"},
      {"ends after the cursor line", true, "CURSOR = H\r\n", kReadErrorStatus,
       "Runtime error 100 at 0003:0004.", "exit 100"},
  };
  for (const ProgramCase& row : cases) {
    SCOPED_TRACE(row.name);
    test::RunOptions options;
    options.has_ini = row.has_ini;
    options.ini = row.ini;
    const test::RunResult run = test::RunHeadless(options);
    EXPECT_EQ(run.status, row.status);
    // Compared as a whole, so a second line on the console is a failure too.
    EXPECT_EQ(run.console, row.line + "\n");
    EXPECT_TRUE(
        test::Filter(run.trace, {"graph", "line", "rect", "bar", "circle", "text"}).empty());
    const auto events = test::WithoutTimes(run.trace);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), row.exit_event);
  }
}

TEST(ConfigProgram, AcceptedFileLetsTheProgramOpenGraphics) {
  test::RunOptions options;
  options.ini = "cursor = v\r\nsound = n\r\n";
  const test::RunResult run = test::RunHeadless(options);
  // The console text is added to the message, since it would name the fault that ended the run.
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_TRUE(run.console.empty()) << run.console;
  const auto graph = test::WithoutTimes(test::Filter(run.trace, {"graph"}));
  ASSERT_FALSE(graph.empty());
  // With the other events filtered out, opening must be the first thing that happens to the
  // graphics.
  EXPECT_EQ(graph.front(), "graph open");
}

}  // namespace
}  // namespace loftan
