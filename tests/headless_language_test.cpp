// loftan-headless's own messages in the user's language, chosen from the environment as gettext
// does: the real runner started with each locale. (On Windows the language is the user's UI
// language, not the environment, so these cases are POSIX only.)
#ifndef _WIN32

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run_headless.h"

namespace loftan {
namespace {

constexpr int kUsageStatus = 2;
constexpr const char* kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// The locale variables as given for one run (the rest unset), and as they were after it.
class LocaleForRun {
 public:
  explicit LocaleForRun(const std::vector<std::pair<const char*, const char*>>& values) {
    for (const char* name : kLocaleVariables) {
      const char* old = getenv(name);
      saved_.push_back(old == nullptr ? std::nullopt : std::optional<std::string>(old));
      unsetenv(name);
    }
    for (const auto& [name, value] : values) setenv(name, value, 1);
  }
  ~LocaleForRun() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kLocaleVariables[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kLocaleVariables[i]);
      }
    }
  }
  LocaleForRun(const LocaleForRun&) = delete;
  LocaleForRun& operator=(const LocaleForRun&) = delete;

 private:
  std::vector<std::optional<std::string>> saved_;
};

struct Said {
  std::string help;   // --help's standard output
  std::string error;  // a usage error's line
  std::string script_error;
  std::string output_error;
};

test::RunResult Run(std::vector<std::string> args, std::string keys = "") {
  test::RunOptions options;
  options.screenshot = false;
  options.keys = std::move(keys);
  options.extra_args = std::move(args);
  return test::RunHeadless(options);
}

Said SayAll(const std::vector<std::pair<const char*, const char*>>& locale) {
  const LocaleForRun in_locale(locale);
  Said said;
  const test::RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0) << help.console;
  said.help = help.out;
  const test::RunResult error = Run({"--scale", "9"});
  EXPECT_EQ(error.status, kUsageStatus);
  said.error = error.console;
  const test::RunResult script = Run({}, "type 1\nwiat 5\n");
  EXPECT_EQ(script.status, kUsageStatus);
  said.script_error = script.console;
  const test::RunResult output = Run({"--trace", "-", "--screenshot", "-"});
  EXPECT_EQ(output.status, kUsageStatus);
  said.output_error = output.console;
  return said;
}

// Words of the text, split at ASCII non-letters (a byte of a letter beyond ASCII is a letter).
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0x80) {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  if (!word.empty()) words.insert(word);
  return words;
}

// Common English words of the help and the messages; none of them is German or Serbian. The
// options, key names and script commands stay as they are in every language.
const char* const kEnglishWords[] = {"the",     "and",     "of",     "is",    "when",  "with",
                                     "from",    "needs",   "file",   "usage", "FILE",  "option",
                                     "unknown", "command", "cannot", "write", "every", "whole"};

std::vector<std::string> EnglishIn(const std::string& text) {
  const std::set<std::string> words = Words(text);
  std::vector<std::string> found;
  for (const char* english : kEnglishWords) {
    if (words.contains(english)) found.push_back(english);
  }
  return found;
}

std::size_t Columns(const std::string& line) {
  std::size_t columns = 0;
  for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

TEST(HeadlessLanguage, HelpAndErrorsSpeakTheLocalesLanguage) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> locale;
    const char* usage_start;  // the synopsis's first words
    const char* a_word;       // a word of the language in the error about --scale
  };
  const Case cases[] = {
      {"German from LC_ALL", {{"LC_ALL", "de_DE.UTF-8"}}, "Aufruf: loftan-headless", "Zahl"},
      {"German from LANGUAGE over an English LANG",
       {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr:de"}},
       "Aufruf: loftan-headless",
       "Zahl"},
      {"Serbian Latin", {{"LANG", "sr_RS.UTF-8@latin"}}, "upotreba: loftan-headless", "broj"},
      {"Serbian Cyrillic", {{"LC_MESSAGES", "sr_RS.UTF-8"}}, "употреба: loftan-headless", "број"},
  };
  const Said english = SayAll({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Said said = SayAll(c.locale);
    EXPECT_EQ(said.help.find(c.usage_start), 0u) << said.help;
    EXPECT_EQ(EnglishIn(said.help), std::vector<std::string>{}) << said.help;
    // The options as they are typed, and the layout kept: the text column, 90 columns at most.
    for (const char* option : {"[--keys ", "\n  --gif-speed F      ", "\n  --no-graphics      ",
                               "\n  --version          "}) {
      EXPECT_NE(said.help.find(option), std::string::npos) << option;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = said.help.find('\n', start)) != std::string::npos;
         start = end + 1) {
      EXPECT_LE(Columns(said.help.substr(start, end - start)), 90u)
          << said.help.substr(start, end - start);
    }
    EXPECT_EQ(said.help.back(), '\n');

    // One line each, the runner's name first, every placeholder filled.
    for (const std::string* line : {&said.error, &said.script_error, &said.output_error}) {
      EXPECT_EQ(line->find("loftan-headless: "), 0u) << *line;
      EXPECT_EQ(line->find('\n'), line->size() - 1) << *line;
      EXPECT_EQ(line->find('{'), std::string::npos) << *line;
      EXPECT_EQ(EnglishIn(*line), std::vector<std::string>{}) << *line;
    }
    EXPECT_NE(said.error.find("--scale"), std::string::npos) << said.error;
    EXPECT_NE(said.error.find("'9'"), std::string::npos) << said.error;
    EXPECT_NE(said.error.find(" 1 "), std::string::npos) << said.error;
    EXPECT_NE(said.error.find(" 8"), std::string::npos) << said.error;
    EXPECT_NE(said.error.find(c.a_word), std::string::npos) << said.error;
    EXPECT_EQ(said.script_error.find("loftan-headless: keys.txt:2: "), 0u) << said.script_error;
    EXPECT_NE(said.script_error.find("'wiat'"), std::string::npos) << said.script_error;
    EXPECT_NE(said.script_error.find("type key wait break snap"), std::string::npos)
        << said.script_error;
    EXPECT_NE(said.output_error.find("'-'"), std::string::npos) << said.output_error;
    EXPECT_NE(said.error, english.error);
    EXPECT_NE(said.output_error, english.output_error);
  }
}

TEST(HeadlessLanguage, EnglishWhenTheLocaleAsksForNoCatalogue) {
  // gettext's rule: a C locale is English whatever LANGUAGE says.
  const std::vector<std::pair<const char*, const char*>> locales[] = {
      {{"LC_ALL", "C"}},
      {{"LC_ALL", "C"}, {"LANGUAGE", "de"}},
      {{"LANG", "C.UTF-8"}, {"LANGUAGE", "sr@latin"}},
      {{"LANG", "POSIX"}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LC_ALL", "C"}},
      {{"LANG", "fr_FR.UTF-8"}},
      {{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "en:de"}},
  };
  const Said unset = SayAll({});
  EXPECT_EQ(unset.help.find("usage: loftan-headless [--keys FILE] [--type TEXT]"), 0u)
      << unset.help;
  EXPECT_EQ(unset.error,
            "loftan-headless: option --scale needs a whole number from 1 to 8, not '9'\n");
  EXPECT_EQ(unset.script_error,
            "loftan-headless: keys.txt:2: unknown command 'wiat' (known: type key wait break "
            "snap)\n");
  EXPECT_EQ(unset.output_error,
            "loftan-headless: cannot write the screenshot '-': the standard output takes the "
            "trace '-' already\n");
  for (const auto& locale : locales) {
    SCOPED_TRACE(locale.front().second);
    const Said said = SayAll(locale);
    EXPECT_EQ(said.help, unset.help);
    EXPECT_EQ(said.error, unset.error);
    EXPECT_EQ(said.script_error, unset.script_error);
    EXPECT_EQ(said.output_error, unset.output_error);
  }
}

}  // namespace
}  // namespace loftan

#endif  // _WIN32
