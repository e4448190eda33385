// Our C++ texts in the user's language: gettext's choice from the environment, Windows' UI
// languages, the lookup in the compiled catalogues, and the placeholders filled in.
#include "base/translation.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

#include "config/diagnosis.h"

namespace loftan {
namespace {

using namespace std::string_view_literals;

TEST(Translation, TheLanguageComesFromTheEnvironmentAsGettextChoosesIt) {
  struct Row {
    LocaleEnvironment environment;
    std::string_view code;
  };
  const std::string long_name(200, 's');
  const Row rows[] = {
      {{}, "en"},
      {{.lang = "sr_RS.UTF-8@latin"}, "sr@latin"},
      {{.lang = "sr_RS@latin"}, "sr@latin"},
      {{.lang = "sr@latin"}, "sr@latin"},
      {{.lang = "sr_RS.UTF-8"}, "sr"},
      {{.lang = "sr_ME"}, "sr"},
      {{.lang = "sr"}, "sr"},
      {{.lang = "de_DE.UTF-8"}, "de"},
      {{.lang = "de_AT@euro"}, "de"},  // a modifier no catalogue has falls back to the language
      {{.lang = "fr_FR.UTF-8"}, "en"},
      {{.lang = "en_GB.UTF-8"}, "en"},
      {{.lang = "C"}, "en"},
      {{.lang = "POSIX"}, "en"},
      {{.lang = "C.UTF-8"}, "en"},
      // LC_ALL before LC_MESSAGES before LANG.
      {{.lc_all = "de_DE", .lc_messages = "sr_RS@latin", .lang = "sr_RS"}, "de"},
      {{.lc_messages = "sr_RS@latin", .lang = "de_DE"}, "sr@latin"},
      // LANGUAGE's list before the locale: its first name with a catalogue.
      {{.language = "de:sr@latin", .lang = "sr_RS@latin"}, "de"},
      {{.language = "fr:sr_RS@latin:de", .lang = "de_DE"}, "sr@latin"},
      {{.language = "en:de", .lang = "de_DE"}, "en"},  // English asked for first
      {{.language = "fr:it", .lang = "de_DE"}, "en"},  // the list alone decides, as in gettext
      {{.language = "::de::", .lang = "fr_FR"}, "de"},
      // A C locale is English whatever LANGUAGE says.
      {{.language = "de", .lang = "C"}, "en"},
      {{.language = "de", .lc_all = "C.UTF-8", .lang = "de_DE"}, "en"},
      {{.language = "de"}, "en"},  // no locale set is the C locale
      {{.lang = "_RS"}, "en"},
      {{.lang = "@latin"}, "en"},
      {{.lang = long_name}, "en"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.environment.language) + "|" + std::string(row.environment.lc_all) +
                 "|" + std::string(row.environment.lc_messages) + "|" +
                 std::string(row.environment.lang));
    EXPECT_EQ(LanguageCode(LanguageOfLocale(row.environment)), row.code);
  }
}

TEST(Translation, TheLanguageComesFromWindowsUiLanguages) {
  struct Row {
    std::string_view tags;
    std::string_view code;
  };
  const Row rows[] = {
      {"sr-Latn-RS", "sr@latin"},
      {"sr-Latn-ME", "sr@latin"},
      {"sr-Latn-CS", "sr@latin"},
      {"sr-Latn", "sr@latin"},
      {"sr-Cyrl-RS", "sr"},
      {"sr-Cyrl-BA", "sr"},
      {"sr", "sr"},  // no script: Serbian's default, as the page takes it
      {"de-DE", "de"},
      {"de-CH", "de"},
      {"de", "de"},
      {"en-US", "en"},
      {"fr-FR", "en"},
      {""sv, "en"},
      // Most preferred first, as GetUserPreferredUILanguages lists them.
      {"fr-FR\0de-DE\0\0"sv, "de"},
      {"en-US\0de-DE\0\0"sv, "en"},
      {"it-IT;sr-Latn-RS", "sr@latin"},
      {"x\0\0\0sr-Cyrl-RS"sv, "sr"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tags));
    EXPECT_EQ(LanguageCode(LanguageOfTags(row.tags)), row.code);
  }
}

TEST(Translation, EveryCatalogueIsALanguageByItsCode) {
  ASSERT_GE(LanguageCount(), 4);  // English, German, Serbian in both scripts
  EXPECT_EQ(LanguageAt(0), kEnglish);
  for (int i = 0; i < LanguageCount(); ++i) {
    EXPECT_EQ(LanguageOfCode(LanguageCode(LanguageAt(i))), LanguageAt(i)) << i;
  }
  EXPECT_EQ(LanguageOfCode("xx"), kEnglish);
  EXPECT_EQ(LanguageOfCode(""), kEnglish);
  EXPECT_EQ(LanguageCode(Language{1000}), "en");
  EXPECT_EQ(LanguageCode(Language{-7}), "en");
}

TEST(Translation, ATextIsLookedUpByItsContextAndItsEnglish) {
  const std::string_view folder = "That is a folder, not a file.";
  const Language german = LanguageOfCode("de");
  struct Row {
    Language language;
    std::string_view context;
    std::string_view english;
    std::string_view text;
  };
  const Row rows[] = {
      {german, "diagnosis.folder", folder, "Das ist ein Ordner, keine Datei."},
      {LanguageOfCode("sr@latin"), "diagnosis.folder", folder, "To je fascikla, a ne datoteka."},
      {LanguageOfCode("sr"), "diagnosis.folder", folder, "То је фасцикла, а не датотека."},
      {kEnglish, "diagnosis.folder", folder, folder},
      {Language{99}, "diagnosis.folder", folder, folder},
      // Another English than the one translated (a template not merged yet): the English.
      {german, "diagnosis.folder", "That is a folder.", "That is a folder."},
      {german, "diagnosis.none", folder, folder},
      {german, "", "", ""},
      // The page's texts are not compiled in.
      {german, "runAgain", "Run again", "Run again"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(LanguageCode(row.language)) + " " + std::string(row.context));
    EXPECT_EQ(TrIn(row.language, row.context, row.english), row.text);
  }
}

TEST(Translation, TrGivesTheCurrentLanguage) {
  EXPECT_EQ(CurrentLanguage(), kEnglish);  // until a backend sets the user's
  SetLanguage(LanguageOfCode("de"));
  EXPECT_EQ(DiagnoseOpen(file::OpenFailure::kFolder), "Das ist ein Ordner, keine Datei.");
  SetLanguage(Language{42});  // no such catalogue
  EXPECT_EQ(CurrentLanguage(), kEnglish);
  EXPECT_EQ(DiagnoseOpen(file::OpenFailure::kFolder), "That is a folder, not a file.");
}

TEST(Translation, PlaceholdersAreFilledAndWhatDoesNotFitIsDropped) {
  struct Row {
    std::string_view text;
    std::size_t room;
    std::string_view filled;
  };
  const Row rows[] = {
      {"Line {line}: {found} here.", 64, "Line 12: \"x\" here."},
      {"{found}{line}{found}", 64, "\"x\"12\"x\""},
      {"{other} and {line", 64, "{other} and {line"},  // not ours: kept as written
      {"{{line}}", 64, "{12}"},
      {"", 64, ""},
      {"Line {line}: {found} here.", 7, "Line 12"},
      {"Line {line}", 6, "Line 1"},
      {"Line {line}", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " in " + std::to_string(row.room));
    char out[64];
    EXPECT_EQ(Fill({out, row.room}, row.text, {{"line", NumberText(12)}, {"found", "\"x\""}}),
              row.filled);
  }
}

TEST(Translation, NumbersAsDigits) {
  EXPECT_EQ(NumberText(0).view(), "0");
  EXPECT_EQ(NumberText(-45).view(), "-45");
  EXPECT_EQ(NumberText(LLONG_MAX).view(), "9223372036854775807");
  EXPECT_EQ(NumberText(LLONG_MIN).view(), "-9223372036854775808");
}

}  // namespace
}  // namespace loftan
