// loftan-headless as a user's shell script meets it: outputs refused before the run, failed
// writes that leave no partial file and end with the runner's own status, closed standard
// streams, and the limits of a key script.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "guard.h"
#include "platform/common/gif_encoder.h"
#include "run_headless.h"

extern "C" char** environ;

namespace loftan::test {
namespace {

namespace fs = std::filesystem;

constexpr int kUsageStatus = 2;
constexpr int kOutputFailedStatus = 4;
constexpr int kEscapeStatus = 1;
constexpr int kConfigErrorStatus = 77;
constexpr int kBreakStatus = 255;
// Far beyond any run here (they take milliseconds); a runaway is killed and fails its case.
constexpr const char* kTimeLimit = "60";
// The temporary files of the runner start with this.
constexpr std::string_view kTemporaryPrefix = ".loftan-headless-";
// A limit on the size of any file written, in the shell's blocks of 512 bytes: 2 KiB, less
// than a screen's PNG (4 KiB and more at 4 bits a pixel) or a minute of trace.
constexpr const char* kSmallFileLimit = "ulimit -f 4; ";

// "TIME EVENT" and maybe fields: the shape of every trace line, which console text is not.
bool IsTraceLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == 0 || i == line.size() || line[i] != ' ') return false;
  const std::size_t name = ++i;
  while (i < line.size() && line[i] >= 'a' && line[i] <= 'z') ++i;
  return i > name && (i == line.size() || line[i] == ' ');
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A run through /bin/sh in a fresh folder holding the sample loftan.ini, so that a case can
// close a descriptor, limit the file size or the memory, or pipe, as a user's script would.
// "$LOFTAN" in the script is the runner.
struct ShellRun {
  int status = -1;
  std::string out;
  std::string console;
  fs::path folder;

  std::string Read(const std::string& name) const { return ReadFile((folder / name).string()); }
  bool Has(const std::string& name) const {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(folder / name, ignored));
  }
  // The runner's temporary files anywhere in the folder: there must never be one after a run.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
      if (entry.path().filename().string().starts_with(kTemporaryPrefix)) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }
};

ShellRun RunShell(const std::string& script, const std::string& keys = "") {
  ShellRun run;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string label = std::string(info->test_suite_name()) + "." + info->name();
  std::replace(label.begin(), label.end(), '/', '_');
  const fs::path parent = fs::path(LOFTAN_OUTPUT_DIR) / "runs";
  std::error_code ignored;
  fs::create_directories(parent, ignored);
  std::string pattern = (parent / (label + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder from " << pattern;
    return run;
  }
  run.folder = pattern;
  std::ofstream(run.folder / "loftan.ini", std::ios::binary) << kIniCursorHSoundY;
  if (!keys.empty()) std::ofstream(run.folder / "keys.txt", std::ios::binary) << keys;
  std::ofstream(run.folder / "run.sh", std::ios::binary)
      << "LOFTAN='" << HeadlessForShell() << "'\n"
      << script << "\n";
  const std::string command = "cd '" + run.folder.string() + "' && timeout -s KILL " + kTimeLimit +
                              " sh ./run.sh >stdout.txt 2>stderr.txt </dev/null";
  const int wait_status = std::system(command.c_str());
  if (wait_status != -1 && WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  run.out = run.Read("stdout.txt");
  run.console = run.Read("stderr.txt");
  return run;
}

// ---------------------------------------------------------------------------------------------

// Every output path is checked before the program starts: a mistake is bad usage, one line.
TEST(HeadlessOutputs, PathsThatCannotWorkAreRefusedBeforeTheRun) {
  struct Case {
    const char* name;
    std::string setup;  // shell lines run first
    std::string args;
    std::string keys;     // keys.txt, when not empty
    std::string message;  // the line after "loftan-headless: " (its start, for system texts)
  };
  const Case cases[] = {
      {"screenshot in a missing folder", "", "--screenshot no/such/shot.png", "",
       "cannot write the screenshot 'no/such/shot.png': the folder 'no/such' does not exist"},
      {"trace in a missing folder", "", "--trace gone/t.txt", "",
       "cannot write the trace 'gone/t.txt': the folder 'gone' does not exist"},
      {"snap in a missing folder", "", "--keys keys.txt", "type 1\nsnap gone/s.png\n",
       "cannot write the snap 'gone/s.png': the folder 'gone' does not exist"},
      {"a file where the folder should be", "", "--screenshot loftan.ini/shot.png", "",
       "cannot write the screenshot 'loftan.ini/shot.png': 'loftan.ini' is not a folder"},
      {"a folder as the file", "mkdir pictures", "--screenshot pictures", "",
       "cannot write the screenshot 'pictures': it is a folder"},
      {"a device as the trace", "", "--trace /dev/full", "",
       "cannot write the trace '/dev/full': it is not a regular file (- writes to the standard "
       "output)"},
      {"a FIFO as the screenshot", "mkfifo pipe.png", "--screenshot pipe.png", "",
       "cannot write the screenshot 'pipe.png': it is not a regular file"},
      {"a folder that takes no new file, even for root", "", "--screenshot /proc/shot.png", "",
       "cannot write the screenshot '/proc/shot.png': cannot create a file in the folder '/proc'"},
      {"trace and screenshot on one path", "", "--trace same --screenshot same", "",
       "cannot write the screenshot 'same': the trace 'same' is written there too"},
      {"two spellings of one file", "mkdir sub", "--trace out.txt --screenshot sub/../out.txt", "",
       "cannot write the screenshot 'sub/../out.txt': the trace 'out.txt' is written there too"},
      {"a hard link to another output", "touch a.png && ln a.png b.png",
       "--screenshot a.png --keys keys.txt", "snap b.png\n",
       "cannot write the snap 'b.png': the screenshot 'a.png' is written there too"},
      {"a snap on the trace's path", "", "--trace t.txt --keys keys.txt", "snap t.txt\n",
       "cannot write the snap 't.txt': the trace 't.txt' is written there too"},
      {"two snaps on one path", "", "--keys keys.txt", "snap s.png\ntype 1\nsnap ./s.png\n",
       "cannot write the snap './s.png': the snap 's.png' is written there too"},
      {"the key script", "", "--keys keys.txt --screenshot keys.txt", "type 1\n",
       "cannot write the screenshot 'keys.txt': it is the key script this run reads"},
      {"a link to the key script", "ln -s keys.txt link.txt", "--keys keys.txt --trace link.txt",
       "type 1\n", "cannot write the trace 'link.txt': it is the key script this run reads"},
      {"the configuration file", "", "--trace loftan.ini", "",
       "cannot write the trace 'loftan.ini': it is the configuration file this run reads"},
      // Decided by the file's permission bits, so root, who could override them, is refused too.
      {"a read-only file", "printf old > ro.png && chmod a-w ro.png", "--screenshot ro.png", "",
       "cannot write the screenshot 'ro.png': Permission denied"},
      {"a newline and a control byte in the path, escaped", "",
       "--screenshot \"$(printf 'a\\nb\\033')/shot.png\"", "",
       "cannot write the screenshot 'a\\nb\\x1B/shot.png': the folder 'a\\nb\\x1B' does not exist"},
      {"another open descriptor as the trace", "", "--trace /dev/fd/3 3>other.txt", "",
       "cannot write the trace '/dev/fd/3': it names an open file descriptor, not a file"},
      {"the standard error as the trace", "", "--trace /proc/self/fd/2", "",
       "cannot write the trace '/proc/self/fd/2': it names an open file descriptor, not a file"},
      // The standard output takes one output, whichever: two would be mixed into one stream.
      {"the trace and the screenshot on the standard output", "", "--trace - --screenshot -", "",
       "cannot write the screenshot '-': the standard output takes the trace '-' already"},
      {"the trace and the GIF on the standard output", "", "--gif - --trace -", "",
       "cannot write the GIF '-': the standard output takes the trace '-' already"},
      {"the trace and the flights table on the standard output", "", "--trace - --flights -", "",
       "cannot write the flights table '-': the standard output takes the trace '-' already"},
      {"the screenshot and the flights table on the standard output", "",
       "--screenshot - --flights -", "",
       "cannot write the flights table '-': the standard output takes the screenshot '-' "
       "already"},
      {"a snap and the trace on the standard output", "", "--trace - --keys keys.txt",
       "type 1\nsnap -\n",
       "cannot write the snap '-': the standard output takes the trace '-' already"},
      {"the standard output spelled as a path, and -", "", "--trace /dev/stdout --screenshot -", "",
       "cannot write the screenshot '-': the standard output takes the trace '/dev/stdout' "
       "already"},
      {"the standard output spelled as a path twice", "", "--trace - --screenshot /dev/stdout", "",
       "cannot write the screenshot '/dev/stdout': the standard output takes the trace '-' "
       "already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShellRun run = RunShell(c.setup + "\n\"$LOFTAN\" " + c.args, c.keys);
    EXPECT_EQ(run.status, kUsageStatus) << run.console;
    EXPECT_EQ(run.console.rfind("loftan-headless: " + c.message, 0), 0u) << run.console;
    EXPECT_EQ(Lines(run.console).size(), 1u) << run.console;
    EXPECT_EQ(run.Leftovers(), std::vector<std::string>{});
  }
}

// A write that fails during the run: one line naming it, no file or a partial one left, the
// program's ending still recorded, and the runner's own status.
TEST(HeadlessOutputs, AFailedWriteLeavesNoPartialFileAndEndsWithTheRunnersStatus) {
  const std::string status_note = "loftan-headless: an output was not written, so the status is 4";
  struct Case {
    const char* name;
    std::string setup;
    std::string command;
    std::string keys;
    std::vector<std::string> console;      // whole lines
    std::vector<std::string> absent = {};  // files that must not be there
    std::string kept_file = {};            // a file there before, that must hold "old" still
    std::string last_event = {};           // the standard output's last trace event, if traced
  };
  const Case cases[] = {
      {"a trace past the file size limit",
       "",
       std::string(kSmallFileLimit) + "\"$LOFTAN\" --keys keys.txt --trace t.txt",
       "wait 60000\n",
       {"loftan-headless: cannot write the trace 't.txt': File too large",
        status_note + " (the program's own was 0)"},
       {"t.txt"}},
      {"a screenshot past the limit",
       "",
       std::string(kSmallFileLimit) + "\"$LOFTAN\" --type '50\\r45\\r' --screenshot shot.png",
       "",
       {"loftan-headless: cannot write the screenshot 'shot.png': File too large",
        status_note + " (the program's own was 0)"},
       {"shot.png"}},
      {"a snap past the limit, the program's Escape recorded",
       "",
       std::string(kSmallFileLimit) + "\"$LOFTAN\" --keys keys.txt --trace -",
       "snap s.png\ntype \\e\n",
       {"loftan-headless: cannot write the snap 's.png': File too large",
        status_note + " (the program's own was 1)"},
       {"s.png"},
       "",
       "exit 1"},
      {"a file there before stays whole",
       "printf old > shot.png",
       std::string(kSmallFileLimit) + "\"$LOFTAN\" --type '50\\r45\\r' --screenshot shot.png",
       "",
       {"loftan-headless: cannot write the screenshot 'shot.png': File too large",
        status_note + " (the program's own was 0)"},
       {},
       "shot.png"},
      {"a GIF past the limit, written after the idle end's held second",
       "",
       std::string(kSmallFileLimit) + "\"$LOFTAN\" --type '50\\r45\\r' --gif run.gif",
       "",
       {"loftan-headless: cannot write the GIF 'run.gif': File too large",
        status_note + " (the program's own was 0)"},
       {"run.gif"}},
      {"a snap's GIF past the limit",
       "",
       std::string(kSmallFileLimit) + "\"$LOFTAN\" --keys keys.txt",
       "type 50\\r45\\r\nsnap part.gif\n",
       {"loftan-headless: cannot write the snap 'part.gif': File too large",
        status_note + " (the program's own was 0)"},
       {"part.gif"}},
      // The pipe holds far less than ten minutes of trace, so the writes meet the closed end.
      {"a trace to a pipe whose reader has gone",
       "",
       "{ \"$LOFTAN\" --keys keys.txt --trace -; echo $? > status; } | true; exit $(cat status)",
       "wait 600000\n",
       {"loftan-headless: cannot write the trace '-': Broken pipe",
        status_note + " (the program's own was 0)"}},
      {"the help text to a full device",
       "",
       "\"$LOFTAN\" --help >/dev/full",
       "",
       {"loftan-headless: cannot write the help text: No space left on device"}},
      {"the version to a full device",
       "",
       "\"$LOFTAN\" --version >/dev/full",
       "",
       {"loftan-headless: cannot write the version: No space left on device"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A build without GIFs refuses --gif before the run: no write to fail.
    if (!gif::GifEncoderAvailable() && (c.command + c.keys).find(".gif") != std::string::npos) {
      continue;
    }
    const ShellRun run = RunShell(c.setup + "\n" + c.command, c.keys);
    EXPECT_EQ(run.status, kOutputFailedStatus) << run.console;
    EXPECT_EQ(Lines(run.console), c.console);
    for (const std::string& name : c.absent) EXPECT_FALSE(run.Has(name)) << name;
    if (!c.kept_file.empty()) {
      EXPECT_EQ(run.Read(c.kept_file), "old");
    }
    if (!c.last_event.empty()) {
      EXPECT_EQ(Last(WithoutTimes(Lines(run.out))), c.last_event);
    }
    EXPECT_EQ(run.Leftovers(), std::vector<std::string>{});
  }
}

TEST(HeadlessOutputs, WrittenOutputsAreCompleteAndInPlace) {
  struct Case {
    const char* name;
    std::string setup;
    std::string args;
    std::string keys;
    std::vector<std::string> pictures;  // must hold a PNG
    std::string link = {};              // must still be a symbolic link
  };
  const Case cases[] = {
      {"trace, screenshot and snaps, one in a subfolder",
       "mkdir sub",
       "--keys keys.txt --trace t.txt --screenshot shot.png",
       "snap s1.png\ntype 5\nsnap sub/s2.png\n",
       {"shot.png", "s1.png", "sub/s2.png"}},
      {"files there before are replaced",
       "printf old > t.txt && printf old > shot.png",
       "--trace t.txt --screenshot shot.png",
       "",
       {"shot.png"}},
      {"a link: the file it names is replaced, the link stays",
       "printf old > real.png && ln -s real.png link.png",
       "--screenshot link.png",
       "",
       {"real.png"},
       "link.png"},
  };
  constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShellRun run = RunShell(c.setup + "\n\"$LOFTAN\" " + c.args, c.keys);
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.console, "");
    for (const std::string& name : c.pictures) {
      EXPECT_TRUE(run.Read(name).starts_with(kPngSignature)) << name;
    }
    if (c.args.find("--trace t.txt") != std::string::npos) {
      EXPECT_EQ(Last(WithoutTimes(Lines(run.Read("t.txt")))), "idle");
    }
    if (!c.link.empty()) {
      EXPECT_TRUE(fs::is_symlink(run.folder / c.link));
    }
    EXPECT_EQ(run.Leftovers(), std::vector<std::string>{});
  }
}

// A path that names the standard output is the stream itself, written where it stands (after a
// log's earlier lines, into a pipe), as "-" is; never a file replaced under it.
TEST(HeadlessOutputs, ATracePathNamingTheStandardOutputIsWrittenInPlace) {
  for (const char* path : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(path);
    const ShellRun appended = RunShell(std::string("printf 'earlier\\n' > log\n") +
                                       "\"$LOFTAN\" --type '\\e' --trace " + path + " >> log");
    EXPECT_EQ(appended.status, kEscapeStatus) << appended.console;
    EXPECT_EQ(appended.console, "");
    const std::vector<std::string> lines = Lines(appended.Read("log"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "earlier");
    EXPECT_EQ(Last(WithoutTimes(lines)), "exit 1");

    const ShellRun piped =
        RunShell(std::string("\"$LOFTAN\" --type '\\e' --trace ") + path + " | cat > piped");
    EXPECT_EQ(piped.status, 0) << piped.console;  // cat's
    EXPECT_EQ(piped.console, "");
    EXPECT_EQ(Last(WithoutTimes(Lines(piped.Read("piped")))), "exit 1");
    EXPECT_EQ(piped.Leftovers(), std::vector<std::string>{});
  }
}

// Any one output may take the standard output, by "-" or by a path naming it, and is written to
// it whole, with nothing else mixed in.
TEST(HeadlessOutputs, AnyOneOutputMayTakeTheStandardOutput) {
  struct Case {
    std::string args;
    std::string start;  // what the standard output starts with
  };
  const Case cases[] = {
      {"--screenshot -", "\x89PNG\r\n"},
      {"--screenshot /dev/stdout", "\x89PNG\r\n"},
      {"--gif -", "GIF89a"},
      {"--flights -", "shot,velocity,angle,"},
      {"--trace -", "0 graph open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    if (!gif::GifEncoderAvailable() && c.args.starts_with("--gif")) continue;
    const ShellRun run = RunShell("\"$LOFTAN\" --type '200\\r60\\r' " + c.args + " > out");
    EXPECT_EQ(run.status, 0) << run.console;  // the idle end
    EXPECT_EQ(run.console, "");
    const std::string out = run.Read("out");
    EXPECT_EQ(out.substr(0, c.start.size()), c.start);
    if (c.start.starts_with("\x89PNG")) {
      EXPECT_TRUE(out.ends_with(std::string("IEND\xAE\x42\x60\x82", 8)));  // nothing after it
    }
    if (c.start == "GIF89a") {
      EXPECT_TRUE(out.ends_with(';')) << "the GIF's trailer";
    }
    EXPECT_EQ(run.Leftovers(), std::vector<std::string>{});
  }
}

bool RunningAsRoot() { return ::geteuid() == 0; }

// Another user's link in a shared sticky folder such as /tmp is never followed to place an output
// (the kernel's own rule for such links, which renaming over the link's target would bypass);
// root is the one who must be kept from following it. Planting one takes root here.
TEST(HeadlessOutputs, ALinkPlantedInASharedFolderIsNotFollowed) {
  if (!RunningAsRoot()) GTEST_SKIP() << "planting another user's link takes root";
  const std::string shared = "mkdir shared real && chmod 1777 shared && printf old > victim && ";
  struct Case {
    const char* name;
    std::string setup;
    std::string args;
    std::string link;  // the link the message names, inside the run's folder
  };
  const Case cases[] = {
      {"the output's own name",
       shared + "ln -s ../victim shared/shot.png && "
                "chown -h nobody shared/shot.png",
       "--screenshot shared/shot.png", "shared/shot.png"},
      {"a folder on the way", shared + "ln -s ../real shared/dir && chown -h nobody shared/dir",
       "--trace shared/dir/t.txt", "shared/dir"},
      {"a link to that link",
       shared + "ln -s ../victim shared/shot.png && "
                "chown -h nobody shared/shot.png && ln -s shared/shot.png mine.png",
       "--screenshot mine.png", "shared/shot.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShellRun run = RunShell(c.setup + "\n\"$LOFTAN\" " + c.args);
    EXPECT_EQ(run.status, kUsageStatus) << run.console;
    const std::string path = c.args.substr(c.args.find(' ') + 1);
    const std::string what = c.args.starts_with("--trace") ? "trace" : "screenshot";
    const fs::path link = fs::path(run.folder) / c.link;
    EXPECT_EQ(run.console, "loftan-headless: cannot write the " + what + " '" + path +
                               "': it goes through the link '" + link.string() +
                               "', which another user owns in the shared folder '" +
                               link.parent_path().string() + "' (such links are not followed)\n");
    EXPECT_EQ(run.Read("victim"), "old");
    EXPECT_FALSE(run.Has("real/t.txt"));
    EXPECT_EQ(run.Leftovers(), std::vector<std::string>{});
  }
}

// The links the rule allows are followed as before: the caller's own, and the folder owner's.
TEST(HeadlessOutputs, ALinkOfTheCallerOrTheFolderOwnerInASharedFolderIsFollowed) {
  std::string setup =
      "mkdir shared && chmod 1777 shared && printf old > real.png && "
      "ln -s ../real.png shared/shot.png";
  if (RunningAsRoot()) setup += " && chown nobody shared && chown -h nobody shared/shot.png";
  const ShellRun run = RunShell(setup + "\n\"$LOFTAN\" --screenshot shared/shot.png");
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_TRUE(run.Read("real.png").starts_with("\x89PNG"));
  EXPECT_TRUE(fs::is_symlink(run.folder / "shared/shot.png"));
}

// A file replaced keeps its permissions, and its owner where the caller may set it (root).
TEST(HeadlessOutputs, AReplacedFileKeepsItsModeAndOwner) {
  struct Case {
    const char* name;
    std::string setup;
    std::string args;
    std::string file;
    fs::perms perms;
  };
  const Case cases[] = {
      {"a private screenshot", "printf old > shot.png && chmod 600 shot.png",
       "--screenshot shot.png", "shot.png", fs::perms::owner_read | fs::perms::owner_write},
      {"a trace others may read and write", "printf old > t.txt && chmod 666 t.txt",
       "--trace t.txt", "t.txt",
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::group_write | fs::perms::others_read | fs::perms::others_write},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string owner = RunningAsRoot() ? " && chown nobody:nogroup " + c.file : "";
    const ShellRun run = RunShell(c.setup + owner + "\n\"$LOFTAN\" " + c.args);
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_NE(run.Read(c.file), "old");
    EXPECT_EQ(fs::status(run.folder / c.file).permissions(), c.perms);
    if (RunningAsRoot()) {
      const ShellRun ids = RunShell("stat -c '%U:%G' '" + (run.folder / c.file).string() + "'");
      EXPECT_EQ(ids.out, "nobody:nogroup\n");
    }
  }
}

// On a disk that fills up, the output that failed gives its space back at once, so the smaller
// outputs after it are still written. A small file system of our own, in a mount namespace that
// nobody else sees and that goes with the run.
TEST(HeadlessOutputs, AFailedOutputGivesItsSpaceBackAtOnce) {
  const std::string unshare = RunningAsRoot() ? "unshare -m" : "unshare -rm";
  // 64 KiB: room for the pictures (some 4 KiB each), not for ten minutes of trace (200 KiB).
  const std::string inner =
      "mount -t tmpfs -o size=64k tmpfs disk && cd disk && cp ../loftan.ini . && "
      "{ \"$LOFTAN\" --keys ../keys.txt --trace t.txt --screenshot shot.png; "
      "echo $? > ../status; } 2> ../err.txt; ls -A > ../listing; cp -p *.png .. 2>/dev/null; true";
  const ShellRun run = RunShell("export LOFTAN\n" + unshare + " true || exit 99\nmkdir disk\n" +
                                    unshare + " sh -c '" + inner + "'",
                                "wait 600000\nsnap s.png\n");
  if (run.status == 99) GTEST_SKIP() << "no mount namespace here: " << run.console;
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.Read("status"), std::to_string(kOutputFailedStatus) + "\n");
  EXPECT_EQ(Lines(run.Read("err.txt")),
            (std::vector<std::string>{
                "loftan-headless: cannot write the trace 't.txt': No space left on device",
                "loftan-headless: an output was not written, so the status is 4 (the program's "
                "own was 0)"}));
  EXPECT_EQ(Lines(run.Read("listing")),
            (std::vector<std::string>{"loftan.ini", "s.png", "shot.png"}));
  EXPECT_TRUE(run.Read("s.png").starts_with("\x89PNG"));
  EXPECT_TRUE(run.Read("shot.png").starts_with("\x89PNG"));
}

// A run stopped by SIGTERM, SIGHUP or SIGINT removes its unfinished files and ends as the signal
// ends any program (the shell's 128 + the signal). Stopped first, so the run cannot end before
// the signal comes, as a day of trace takes only a moment.
TEST(HeadlessOutputs, AStoppingSignalRemovesTheTemporaryFiles) {
  if (!gif::GifEncoderAvailable()) {
    GTEST_SKIP() << "the run records a GIF, which this build refuses";
  }
  struct Case {
    const char* name;
    int status;
  };
  for (const Case c : {Case{"TERM", 143}, Case{"HUP", 129}, Case{"INT", 130}}) {
    SCOPED_TRACE(c.name);
    const std::string script =
        "env --default-signal=INT \"$LOFTAN\" --keys keys.txt --trace t.txt --gif run.gif "
        "2>runner.txt &\n"
        "pid=$!\n"
        "until for f in .loftan-headless-*.tmp; do [ -s \"$f\" ] && break; done; [ -s \"$f\" ]\n"
        "do :; done\n"
        "kill -STOP $pid; kill -" +
        std::string(c.name) +
        " $pid; kill -CONT $pid\n"
        "wait $pid";
    const ShellRun run = RunShell(script, "wait 86400000\n");
    EXPECT_EQ(run.status, c.status) << run.console;
    EXPECT_EQ(run.Read("runner.txt"), "");
    EXPECT_FALSE(run.Has("t.txt"));
    EXPECT_FALSE(run.Has("run.gif"));
    EXPECT_EQ(run.Leftovers(), std::vector<std::string>{});
  }
}

// ---------------------------------------------------------------------------------------------

// A file past 2 GiB is a file like any other, on 32-bit systems too (whose stat and open refuse
// it unless built for large files): a settings file with a long tail after its two lines is
// read, as the tail is allowed. Sparse, so it takes no room on disk.
TEST(HeadlessFiles, ASettingsFilePastTwoGibibytesIsRead) {
  const ShellRun run = RunShell("truncate -s 2200M loftan.ini && \"$LOFTAN\" --trace t.txt");
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(Last(WithoutTimes(Lines(run.Read("t.txt")))), "idle");
  std::error_code ignored;
  fs::remove(run.folder / "loftan.ini", ignored);
}

// ---------------------------------------------------------------------------------------------

// Started with a standard descriptor closed, as some launchers do: no file the runner opens may
// take its number, so console text never lands in the trace, and an output or input on the
// closed stream itself is refused.
TEST(HeadlessStreams, AClosedStandardDescriptorTakesNoFile) {
  struct Case {
    const char* name;
    std::string setup;
    std::string command;
    std::string keys;
    int status;
    std::string console;                  // all the runner wrote to the standard error
    std::vector<std::string> trace = {};  // t.txt exactly, when not empty
    std::string last_event = {};          // t.txt's last event, when not empty
  };
  const Case cases[] = {
      {"standard error, a configuration error",
       "printf 'CURSOR = X\\r\\n' > loftan.ini",
       "\"$LOFTAN\" --trace t.txt 2>&-",
       "",
       kConfigErrorStatus,
       "",
       {"0 console \"LOFTAN: Configuration error. Please consult the manual.\"", "0 exit 333"}},
      {"standard error, Ctrl-Break",
       "",
       "\"$LOFTAN\" --keys keys.txt --trace t.txt 2>&-",
       "wait 300\nbreak\n",
       kBreakStatus,
       "",
       {},
       "exit 255"},
      {"standard output",
       "",
       "\"$LOFTAN\" --type '50\\r45\\r' --trace t.txt >&-",
       "",
       0,
       "",
       {},
       "idle"},
      {"standard input",
       "",
       "\"$LOFTAN\" --type '\\e' --trace t.txt <&-",
       "",
       kEscapeStatus,
       "",
       {},
       "exit 1"},
      {"standard output, the trace on it", "", "\"$LOFTAN\" --trace - >&-", "", kUsageStatus,
       "loftan-headless: cannot write the trace '-': the standard output is closed\n"},
      {"standard input, the key script on it", "", "\"$LOFTAN\" --keys - <&-", "", kUsageStatus,
       "loftan-headless: cannot read the key script from the standard input: it is closed\n"},
      {"standard output, the help text on it", "", "\"$LOFTAN\" --help >&-", "",
       kOutputFailedStatus,
       "loftan-headless: cannot write the help text: the standard output is closed\n"},
      {"standard output, the version on it", "", "\"$LOFTAN\" --version >&-", "",
       kOutputFailedStatus,
       "loftan-headless: cannot write the version: the standard output is closed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShellRun run = RunShell(c.setup + "\n" + c.command, c.keys);
    EXPECT_EQ(run.status, c.status) << run.console;
    EXPECT_EQ(run.console, c.console);
    const std::vector<std::string> trace = Lines(run.Read("t.txt"));
    for (const std::string& line : trace) {
      EXPECT_TRUE(IsTraceLine(line)) << "not a trace line: " << line;
    }
    if (!c.trace.empty()) {
      EXPECT_EQ(trace, c.trace);
    }
    if (!c.last_event.empty()) {
      EXPECT_EQ(Last(WithoutTimes(trace)), c.last_event);
    }
  }
}

// ---------------------------------------------------------------------------------------------

// A key script is read up to 64 MiB: /dev/zero or an endless pipe is refused, not read into
// all the memory there is; and running out of memory is one line and status 2, never an abort.
TEST(HeadlessScriptLimits, HugeScriptsAreRefusedWithOneLine) {
  const std::string too_large = "it is larger than 64 MiB, the limit of a script";
  struct Case {
    const char* name;
    std::string setup;
    std::string command;
    int status;
    std::string console;
  };
  std::vector<Case> cases = {
      {"/dev/zero", "", "\"$LOFTAN\" --keys /dev/zero", kUsageStatus,
       "loftan-headless: cannot read the key script '/dev/zero': " + too_large + "\n"},
      {"an endless pipe", "", "yes 'type 1' | \"$LOFTAN\" --keys -", kUsageStatus,
       "loftan-headless: cannot read the key script from the standard input: " + too_large + "\n"},
      {"one byte over", "head -c 67108865 /dev/zero | tr '\\0' '#' > big.keys",
       "\"$LOFTAN\" --keys big.keys", kUsageStatus,
       "loftan-headless: cannot read the key script 'big.keys': " + too_large + "\n"},
      {"exactly the limit runs", "head -c 67108864 /dev/zero | tr '\\0' '#' > big.keys",
       "\"$LOFTAN\" --keys big.keys", 0, ""},
  };
#ifndef __SANITIZE_ADDRESS__  // the address sanitizer reserves far more than such a limit
  // A 32-bit runner under user-mode emulation: ulimit -v bounds the emulator, which reserves
  // the whole 4 GiB guest address space before the runner starts, not the runner itself.
  const bool emulated_32_bit = sizeof(void*) == 4 && HeadlessForShell() != LOFTAN_HEADLESS_EXE;
  // A line of 60 million keys needs some 1 GB for its timeline: far past the limit set here.
  if (!emulated_32_bit)
    cases.push_back({"out of memory",
                     "{ printf 'type '; head -c 60000000 /dev/zero | tr '\\0' '1'; } > huge.keys",
                     "ulimit -v 262144; \"$LOFTAN\" --keys huge.keys", kUsageStatus,
                     "loftan-headless: out of memory\n"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShellRun run = RunShell(c.setup + "\n" + c.command);
    EXPECT_EQ(run.status, c.status) << run.console;
    EXPECT_EQ(run.console, c.console);
    // The big files go at once: they would fill the build folder.
    std::error_code ignored;
    for (const char* name : {"big.keys", "huge.keys"}) fs::remove(run.folder / name, ignored);
  }
}

// The peak resident memory, in KiB, of one run of the runner in folder: the shell execs the
// runner, so the process measured is the runner itself (or the emulator that runs it).
long PeakResidentKib(const fs::path& folder, const std::string& args) {
  const std::string command = "cd '" + folder.string() + "' && exec '" + HeadlessForShell() + "' " +
                              args + " >stdout.txt 2>stderr.txt </dev/null";
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    ADD_FAILURE() << "cannot start " << command;
    return 0;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << command
                  << " did not end cleanly: " << ReadFile((folder / "stderr.txt").string());
  }
  return usage.ru_maxrss;
}

// A GIF goes to its file as it is made: a long session takes no more memory than a short one.
// At --scale 8 each shot adds some 0.5 MB of GIF, which a recording held in memory would keep.
TEST(HeadlessOutputs, AGifSessionTakesNoMoreMemoryTheLongerItIs) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer keeps freed memory from reuse";
#endif
  if (!gif::GifEncoderAvailable()) GTEST_SKIP() << "built without GIF support";
  constexpr int kShortShots = 1;
  constexpr int kLongShots = 20;
  constexpr long kRoomKib = 4096;  // allocator and page noise between two runs
  const auto shots = [](int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += "type 200\\r60\\r\n";
    return keys;
  };
  struct Case {
    const char* name;
    std::string args;
    std::string tail;  // after the shots in keys.txt
    const char* gif;
  };
  const Case cases[] = {
      {"the run's GIF", "--keys keys.txt --scale 8 --gif run.gif", "", "run.gif"},
      {"a snap GIF of the whole session", "--keys keys.txt --scale 8", "snap part.gif\n",
       "part.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long peak[2] = {};
    std::uintmax_t bytes[2] = {};
    for (const int index : {0, 1}) {
      const ShellRun folder = RunShell("true");
      std::ofstream(folder.folder / "keys.txt", std::ios::binary)
          << shots(index == 0 ? kShortShots : kLongShots) << c.tail;
      peak[index] = PeakResidentKib(folder.folder, c.args);
      std::error_code error;
      bytes[index] = fs::file_size(folder.folder / c.gif, error);
      EXPECT_FALSE(error) << error.message();
      EXPECT_EQ(folder.Leftovers(), std::vector<std::string>{});
    }
    // The long session's GIF is megabytes larger, or the comparison shows nothing.
    EXPECT_GT(bytes[1], bytes[0] + 2 * kRoomKib * 1024) << bytes[0] << " " << bytes[1];
    EXPECT_LT(peak[1] - peak[0], kRoomKib) << "peaks " << peak[0] << " and " << peak[1] << " KiB";
  }
}

}  // namespace
}  // namespace loftan::test
