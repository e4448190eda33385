// Option parsing for loftan-headless. Every mistake is found before the program starts and is
// reported as one line naming the option, the file and line, or the text at fault.
#include "runner/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/backends/headless/output.h"
#include "platform/backends/headless/runner.h"
#include "platform/backends/headless/say.h"
#include "platform/backends/headless/script.h"
#include "platform/system/paths.h"
#include "platform/system/streams.h"
#include "runner/gif_speed.h"
#include "runner/scale.h"

namespace loftan::headless {
namespace {

// The options as typed, still text: ParseOptions fills the fields through the member pointers in
// kOptions, and BuildSettings later decodes them into Settings. An empty optional means the option
// was not given, which differs from an empty text: --type "" is accepted, and has_value() is how a
// second use of the same option is noticed.
struct CommandLine {
  std::optional<std::string> keys_path;
  std::optional<std::string> type_text;
  std::optional<std::string> trace_path;
  std::optional<std::string> screenshot_path;
  std::optional<std::string> gif_path;
  // Kept as text so that a bad number is reported only by BuildSettings, after --help and
  // --version have been answered: "--scale 99 --help" prints the help.
  std::optional<std::string> scale_text;
  std::optional<std::string> gif_speed_text;
  std::optional<std::string> flights_path;
  bool gif_once = false;
  bool no_graphics = false;
  bool help = false;
  bool version = false;
};

// One option: the parser and the help text both read this table, so an option is added in one
// place. An option has either a value (value, value_name) or is a flag.
struct Option {
  std::string_view name = {};
  std::string_view value_name = {};  // "FILE", "TEXT", "N" (said); empty for a flag
  // ParseOptions looks at flag first and otherwise applies value without testing it, so an entry
  // must set one of the two. An entry with an empty_error must set value, because the check for
  // empty values goes through it.
  std::optional<std::string> CommandLine::*value = nullptr;
  bool CommandLine::*flag = nullptr;
  // The error for an empty value ("option {option} needs a file name"); empty: an empty value
  // is taken as it is.
  std::string_view empty_error = {};
  // The help text (said); a line after the first starts in the text column.
  std::string_view help = {};
  // False keeps an option out of the bracketed usage lines only; the list below them still
  // describes it.
  bool in_synopsis = true;
  std::string_view alias = {};  // a second name the parser takes, not shown
};

// The order here is the order of the synopsis and of the help, and it decides which option is
// named when several have an empty value. The texts are stored as marked and go through Say only
// when they are shown. Designated initializers must follow the order of Option's fields.
constexpr Option kOptions[] = {
    {.name = "--keys",
     .value_name = Marked("headless.valueName", "FILE"),
     .value = &CommandLine::keys_path,
     // xgettext:python-brace-format
     .empty_error = Marked("headless.emptyValue", "option {option} needs a file name"),
     // The commands (type, key, wait, break, snap), key names and escapes stay as they are:
     // a script is read in them whatever the language.
     .help = Marked("headless.help",
                    "a key script ('-': the standard input), one command a line:\n"
                    "  type TEXT   the bytes of TEXT as keys, escapes as for --type\n"
                    "  key NAME    Enter Esc Backspace Tab Up Down Left Right Home End\n"
                    "              PgUp PgDn Ins Del F1..F12 (extended keys: 0, scan code)\n"
                    "  wait MS     the keys after it arrive MS ms after the previous\n"
                    "              arrival point (the start, or the last wait)\n"
                    "  break       a Ctrl-Break\n"
                    "  snap FILE   a PNG of the screen once the keys before it are read;\n"
                    "              FILE.gif: a GIF of the run since the previous snap\n"
                    "  # ...       a comment line")},
    {.name = "--type",
     .value_name = Marked("headless.valueName", "TEXT"),
     .value = &CommandLine::type_text,
     .help = Marked("headless.help",
                    "keys waiting from the start, before the script's; escapes:\n"
                    "\\r Enter, \\e Escape, \\t, \\n, \\\\, \\xNN any byte")},
    {.name = "--trace",
     .value_name = Marked("headless.valueName", "FILE"),
     .value = &CommandLine::trace_path,
     // xgettext:python-brace-format
     .empty_error = Marked("headless.emptyValue", "option {option} needs a file name (or '-')"),
     .help =
         Marked("headless.help", "every platform event, one a line ('-': the standard output)")},
    {.name = "--screenshot",
     .value_name = Marked("headless.valueName", "FILE"),
     .value = &CommandLine::screenshot_path,
     // xgettext:python-brace-format
     .empty_error = Marked("headless.emptyValue", "option {option} needs a file name"),
     .help = Marked("headless.help", "a PNG of the screen when the run ends")},
    {.name = "--gif",
     .value_name = Marked("headless.valueName", "FILE"),
     .value = &CommandLine::gif_path,
     // xgettext:python-brace-format
     .empty_error = Marked("headless.emptyValue", "option {option} needs a file name"),
     .help = Marked("headless.help",
                    "an animated GIF of the whole run in real time; an idle end adds\n"
                    "one more second of the waiting prompt")},
    {.name = "--gif-once",
     .flag = &CommandLine::gif_once,
     .help = Marked("headless.help", "GIFs play once instead of for ever")},
    {.name = "--gif-speed",
     .value_name = Marked("headless.valueName", "F"),
     .value = &CommandLine::gif_speed_text,
     .help = Marked("headless.help",
                    "GIFs in slow motion: F from 0.1 to 1 with at most two decimals\n"
                    "(0.25 plays at a quarter of the run's pace), every frame shown\n"
                    "1/F times as long; the run's own pace is unchanged")},
    {.name = "--scale",
     .value_name = Marked("headless.valueName", "N"),
     .value = &CommandLine::scale_text,
     .help = Marked("headless.help",
                    "the screenshot, snaps and GIFs N times larger (1 to 8), each pixel\n"
                    "an N x N block, still 16 colours; the trace is unchanged")},
    {.name = "--flights",
     .value_name = Marked("headless.valueName", "FILE"),
     .value = &CommandLine::flights_path,
     // xgettext:python-brace-format
     .empty_error = Marked("headless.emptyValue", "option {option} needs a file name"),
     .help = Marked("headless.help",
                    "a CSV table of every circle drawn: shot, velocity as shown and\n"
                    "angle as typed, step, x and y of the program, the centre on the\n"
                    "screen, and how the flight ended (landing, right edge, top, in\n"
                    "flight); each shot's last row adds its summary: circles, landing\n"
                    "from/to x, peak y, the chart labels' reading of both (m), and the\n"
                    "textbook range and peak (cm) and time (hundredths of a second)")},
    {.name = "--no-graphics",
     .flag = &CommandLine::no_graphics,
     .help = Marked("headless.help", "graphics fail to open, as with no display")},
    {.name = "--help",
     .flag = &CommandLine::help,
     .help = Marked("headless.help", "this text"),
     .in_synopsis = false,
     .alias = "-h"},
    {.name = "--version",
     .flag = &CommandLine::version,
     .help = Marked("headless.help", "the release version"),
     .in_synopsis = false},
};

// The synopsis wraps before this column; the help's text column.
constexpr std::size_t kSynopsisWidth = 90;
// Wide enough for the longest untranslated head: "  --screenshot FILE" takes 19 columns, which
// leaves two blanks before the text.
constexpr std::size_t kTextColumn = 21;

constexpr std::string_view kAbout =
    Marked("headless.about",
           "Runs Loftan in the current directory (it reads ./loftan.ini) with scripted keys and a\n"
           "virtual clock: nothing sleeps.\n");

// The lines stay within 90 columns.
constexpr std::string_view kEndNotes = Marked(
    "headless.endNotes",
    "The run ends when the program exits (with its status), or when the script is used up and\n"
    "the program waits for a key: the trace then ends with 'idle' and the status is 0.\n"
    "Every output is checked before the run, and written under a temporary name that is\n"
    "renamed into place once the file is complete. Any one output may be '-', the standard\n"
    "output.\n"
    "\n"
    "Statuses of the runner itself, each with one line on the standard error:\n"
    "  2  bad usage, found before the program starts (an option, a key script, an output\n"
    "     path that cannot be written), or out of memory\n"
    "  4  an output could not be written during the run; the trace and the last line\n"
    "     still say how the program ended\n"
    "Limits: a key script of at most 64 MiB; its waits at most 86400000 ms (24 hours) in all.\n");

// Gives "--keys FILE" for an option with a value and the bare name for a flag. Synopsis and help
// list both use it, so a translated value name reads the same in both.
std::string Spelled(const Option& option) {
  std::string spelled(option.name);
  if (!option.value_name.empty()) {
    spelled += ' ';
    spelled += Say("headless.valueName", option.value_name);
  }
  return spelled;
}

// Columns, not bytes: a translation may hold letters of more than one byte.
std::size_t Width(std::string_view text) {
  // A UTF-8 continuation byte has the form 10xxxxxx and is skipped, so a letter counts once, at
  // its first byte: C3 A9 is two bytes and one column. A double-width character also counts as
  // one.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Goes through kOptions twice, first for the wrapped synopsis and then for the described list,
// with the translated about text between them and the end notes last.
std::string MakeUsage() {
  const std::string synopsis_start = Say("headless.synopsis", "usage: loftan-headless");
  std::string usage = synopsis_start;
  // Byte offset at which the current synopsis line begins, so that the width test measures this
  // line and not the whole text so far.
  std::size_t line_start = 0;
  for (const Option& option : kOptions) {
    if (!option.in_synopsis) continue;
    // Appended, not "[" + Spelled(option): GCC 12 at -O3 warns falsely (-Wrestrict) on that.
    std::string item = "[";
    item += Spelled(option);
    item += ']';
    // The 1 is the blank put before the item. A line may fill column 90 exactly: "[--keys FILE]"
    // is 13 wide, so it still fits on a line of 76 columns and wraps on one of 77.
    if (Width(std::string_view(usage).substr(line_start)) + 1 + Width(item) > kSynopsisWidth) {
      usage += '\n';
      line_start = usage.size();
      // Indents by the width of the opening words, 22 columns in English; the blank added below
      // then puts the first bracket under the first one of the line above.
      usage.append(Width(synopsis_start), ' ');
    }
    usage += ' ';
    usage += item;
  }
  usage += '\n';
  usage += Say("headless.about", kAbout);
  usage += '\n';
  for (const Option& option : kOptions) {
    std::string head = "  " + Spelled(option);
    // Pads the head to the text column: "  --keys FILE" is 13 wide and gets 8 blanks. A head that
    // already reaches the column, as a long translated value name can make it, gets one blank; the
    // comparison also keeps the unsigned subtraction from wrapping.
    head.append(Width(head) < kTextColumn ? kTextColumn - Width(head) : 1, ' ');
    usage += head;
    for (const char c : Say("headless.help", option.help)) {
      usage += c;
      // The indent follows every line break, so a help text must not end with one: the newline
      // after the loop closes the entry.
      if (c == '\n') usage.append(kTextColumn, ' ');
    }
    usage += '\n';
  }
  usage += '\n';
  usage += Say("headless.endNotes", kEndNotes);
  return usage;
}

const Option* FindOption(std::string_view arg) {
  for (const Option& option : kOptions) {
    // Only a whole name matches, so "--gif" is never taken for "--gif-once". Without the test for
    // an empty alias, an empty argument would equal the alias of the first entry and be read as
    // --keys.
    if (arg == option.name || (!option.alias.empty() && arg == option.alias)) return &option;
  }
  return nullptr;
}

// Reads the key script whole, up to kMaxScriptBytes: /dev/zero or an endless pipe must not
// fill the memory.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
  const bool from_stdin = path == kStandardStream;
  // Wraps the reason in a message naming the source and returns false, so an error path can be a
  // single return statement.
  const auto fail = [&](const std::string& reason) {
    *error = from_stdin
                 ? Say("headless.scriptUnreadableFromInput",
                       // xgettext:python-brace-format
                       "cannot read the key script from the standard input: {reason}",
                       {{"reason", reason}})
                 // xgettext:python-brace-format
                 : Say("headless.scriptUnreadable", "cannot read the key script '{file}': {reason}",
                       {{"file", path}, {"reason", reason}});
    return false;
  };
  if (from_stdin && StandardStreamWasClosed(kStandardInput))
    return fail(Say("headless.inputClosed", "it is closed"));
  std::FILE* file = from_stdin ? stdin : file::OpenForReading(path);
  if (file == nullptr) return fail(std::strerror(errno));
  const std::string too_large =
      // xgettext:python-brace-format
      Say("headless.scriptTooLarge", "it is larger than {mib} MiB, the limit of a script",
          {{"mib", std::to_string(kMaxScriptBytes >> 20)}});
  char chunk[4096];
  std::size_t got = 0;
  bool over_limit = false;
  // fread gives 0 both at the end of the file and on an error; ferror tells them apart after the
  // loop.
  while (!over_limit && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Compares with the room left instead of adding, so nothing can overflow; this relies on the
    // text starting out empty. With 100 bytes of room a chunk of 100 is still appended, while one
    // of 101 ends the loop and is dropped.
    over_limit = got > kMaxScriptBytes - text->size();
    if (!over_limit) text->append(chunk, got);
  }
  const bool failed = !over_limit && std::ferror(file) != 0;
  // Taken before fclose, which may change errno and so spoil the reason reported below.
  const int saved_errno = errno;
  // The standard input was not opened here, so it is left open.
  if (!from_stdin) std::fclose(file);
  if (over_limit) {
    text->clear();
    return fail(too_large);
  }
  if (failed) return fail(std::strerror(saved_errno));
  return true;
}

// Splits "--name=value" and takes the value of "--name value" from the next argument.
bool ParseOptions(std::span<const char* const> args, CommandLine* line, std::string* error) {
  // The index also moves inside the value lambda, when a value is taken from the next argument.
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> inline_value;
    // Only the first '=' splits, so "--type=a=b" has the value "a=b". After the split arg is the
    // bare name, which the lookup and the messages use; args[i] still holds the whole text. A
    // short form is not split, so "-h=x" is an unknown option.
    if (arg.starts_with("--")) {
      if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
        inline_value = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
      }
    }
    // A flag may be repeated without harm, but "--gif-once=" is refused: an inline value counts
    // even when it is empty.
    auto flag = [&](bool* target) {
      if (inline_value) {
        *error =
            // xgettext:python-brace-format
            Say("headless.optionTakesNoValue", "option {option} takes no value", {{"option", arg}});
        return false;
      }
      *target = true;
      return true;
    };
    auto value = [&](std::optional<std::string>* target) {
      if (target->has_value()) {
        // xgettext:python-brace-format
        *error = Say("headless.optionTwice", "option {option} is given twice", {{"option", arg}});
        return false;
      }
      // The next argument is taken whatever it looks like: "--keys --trace" names a script called
      // "--trace". This is also what lets "-" be a value. "--keys=" stores an empty text here,
      // which the check after the loop refuses.
      if (inline_value) {
        *target = std::string(*inline_value);
      } else if (i + 1 < args.size()) {
        *target = std::string(args[++i]);
      } else {
        *error =
            // xgettext:python-brace-format
            Say("headless.optionNeedsValue", "option {option} needs a value", {{"option", arg}});
        return false;
      }
      return true;
    };

    bool ok = true;
    // A lone "-" names a standard stream only as an option's value; standing by itself it is
    // reported as an unexpected argument, not as an unknown option.
    if (const Option* option = FindOption(arg)) {
      ok = option->flag != nullptr ? flag(&(line->*option->flag)) : value(&(line->*option->value));
    } else if (arg.starts_with("-") && arg != kStandardStream) {
      // xgettext:python-brace-format
      *error = Say("headless.unknownOption", "unknown option '{option}'", {{"option", args[i]}});
      ok = false;
    } else {
      // xgettext:python-brace-format
      *error = Say("headless.unexpectedArgument", "unexpected argument '{argument}'",
                   {{"argument", args[i]}});
      ok = false;
    }
    // The first mistake ends the parsing, and its message gets the hint about --help. Messages for
    // empty values, below, and those of BuildSettings go out without the hint.
    if (!ok) {
      *error =
          // xgettext:python-brace-format
          Say("headless.seeHelp", "{problem}; see loftan-headless --help", {{"problem", *error}});
      return false;
    }
  }
  // Runs once the whole line is read and covers only options that have an empty_error. An empty
  // --type passes, and an empty --scale is left to ParseScale, which refuses it.
  for (const Option& option : kOptions) {
    if (option.empty_error.empty()) continue;
    const std::optional<std::string>& given = line->*option.value;
    if (given && given->empty()) {
      *error = Say("headless.emptyValue", option.empty_error, {{"option", option.name}});
      return false;
    }
  }
  return true;
}

// Turns the texts into Settings and stops at the first mistake. Settings may then be half filled,
// so the caller must not use it after a false return.
bool BuildSettings(const CommandLine& line, Settings* settings, std::string* error) {
  if (line.type_text) {
    std::string why;
    const std::optional<std::string> bytes = DecodeEscapes(*line.type_text, &why);
    if (!bytes) {
      *error = "--type: " + why;
      return false;
    }
    // Must come before the script file is parsed: both go into the same settings->script, and the
    // help promises that typed keys are waiting before the script's.
    AppendTyped(*bytes, &settings->script);
  }
  if (line.keys_path) {
    std::string text;
    if (!ReadWholeFile(*line.keys_path, &text, error)) return false;
    ScriptError why;
    if (!ParseScript(text, &settings->script, &why)) {
      // The message has the form "keys.txt:3: reason"; for "-" the translated words for the
      // standard input stand in place of a file name.
      const std::string shown = *line.keys_path == kStandardStream
                                    ? Say("headless.standardInput", "standard input")
                                    : *line.keys_path;
      *error = shown + ":" + std::to_string(why.line) + ": " + why.message;
      return false;
    }
  }
  // From here on an empty path means that the option was not given. The two cannot be confused,
  // since ParseOptions has already refused empty file names.
  settings->script_path = line.keys_path.value_or("");
  settings->trace_path = line.trace_path.value_or("");
  settings->screenshot_path = line.screenshot_path.value_or("");
  settings->gif_path = line.gif_path.value_or("");
  settings->gif_loop = !line.gif_once;
  settings->flights_path = line.flights_path.value_or("");
  // Without the option, picture_scale keeps the value Settings starts with; the same holds for the
  // GIF speed below.
  if (line.scale_text) {
    const std::optional<int> scale = ParseScale(*line.scale_text, error);
    if (!scale) return false;
    settings->picture_scale = *scale;
  }
  if (line.gif_speed_text) {
    // Whole hundredths: "0.25" becomes 25 and "0.5" becomes 50.
    const std::optional<int> percent = ParseGifSpeed(*line.gif_speed_text, error);
    if (!percent) return false;
    settings->gif_speed_percent = *percent;
  }
  settings->no_graphics = line.no_graphics;
  return true;
}

// A help or version text that never arrived is no success: a script piping it on must be told.
// failure: the message, with {reason}.
int WriteText(std::string_view failure, std::string_view text, std::FILE* out, std::FILE* err) {
  // Asked before any write, so that the message names the closed stream instead of whatever errno
  // holds.
  if (out == stdout && StandardStreamWasClosed(kStandardOutput)) {
    Complain(
        Say("headless.writeFailed", failure,
            {{"reason", Say("headless.standardOutputClosed", "the standard output is closed")}}),
        err);
    return kOutputFailedStatus;
  }
  if (WriteToConsole(out, text)) return 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // fwrite may only fill the buffer, so a full disk can first show at the flush. fflush stands
  // first in the condition so that it runs even after a short write.
  if (std::fflush(out) != 0 || !written || std::ferror(out) != 0) {
    Complain(Say("headless.writeFailed", failure, {{"reason", std::strerror(errno)}}), err);
    return kOutputFailedStatus;
  }
  return 0;
}

}  // namespace

std::string UsageText() { return MakeUsage(); }

// Parses the whole line first, so a misspelt option beside --help is still an error with status 2.
// Help comes before version, and both before BuildSettings, so neither reads a script nor
// configures the backend.
std::optional<int> PrepareRun(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
  CommandLine line;
  Settings settings;
  std::string error;
  bool ok = ParseOptions(args, &line, &error);
  if (ok && line.help) {
    // xgettext:python-brace-format
    return WriteText(Marked("headless.writeFailed", "cannot write the help text: {reason}"),
                     UsageText(), out, err);
  }
  if (ok && line.version) {
    // xgettext:python-brace-format
    return WriteText(Marked("headless.writeFailed", "cannot write the version: {reason}"),
                     std::string(kRunnerName) + " " + LOFTAN_VERSION + "\n", out, err);
  }
  // Each step runs only if the one before it succeeded, so error holds the message of the first
  // failure, and settings is moved into Configure only when it is complete.
  ok = ok && BuildSettings(line, &settings, &error) && Configure(std::move(settings), &error);
  if (ok) return std::nullopt;
  Complain(error, err);
  return kUsageStatus;
}

}  // namespace loftan::headless
