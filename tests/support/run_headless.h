// Runs the real loftan-headless executable in a fresh temporary folder and collects what it
// produced: exit status, console (stderr), stdout, trace lines and PNG files.
#pragma once

#include <string>

#include "child_process.h"
#include <vector>

namespace loftan::test {

// The sample configuration: underline cursor, sound on (CR LF line ends).
inline const std::string kIniCursorHSoundY = "CURSOR = H\r\nSOUND = Y\r\n";
inline const std::string kIniCursorVSoundN = "CURSOR = V\r\nSOUND = N\r\n";

struct RunOptions {
  // Bytes of ./loftan.ini in the run folder; no file at all when has_ini is false.
  std::string ini = kIniCursorHSoundY;
  bool has_ini = true;
  std::string type;          // --type TEXT (escapes are the runner's), empty: not passed
  std::string keys;          // contents of a --keys script, empty: not passed
  bool no_graphics = false;  // --no-graphics
  bool screenshot = true;    // --screenshot shot.png in the run folder
  std::vector<std::string> extra_args;
  StandardOutput standard_output = StandardOutput::kFile;
};

struct RunResult {
  int status = -1;                 // the exit status as the OS reports it
  std::string console;             // everything written to stderr
  std::string out;                 // everything written to stdout
  std::vector<std::string> trace;  // trace lines, without line ends
  std::string folder;              // the run folder (kept for PNGs the script snapped)
  std::string screenshot_path;     // folder + "/shot.png" when requested
};

RunResult RunHeadless(const RunOptions& options);

// The runner as one executable path for shell scripts: loftan-headless itself or, in a cross
// build, a small script in the output folder that starts it through the emulator.
std::string HeadlessForShell();

// The command line that starts a program built for the target: the program itself or, in a
// cross build, the emulator that runs the tests followed by the program.
std::vector<std::string> TargetCommand(const std::string& program);

// The whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Trace lines without their leading time, e.g. "circle 40 400 15 14".
std::vector<std::string> WithoutTimes(const std::vector<std::string>& trace);
// Only the lines whose event name (after the time) is one of names.
std::vector<std::string> Filter(const std::vector<std::string>& trace,
                                const std::vector<std::string>& names);

}  // namespace loftan::test
