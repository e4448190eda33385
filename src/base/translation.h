// Our texts around the program's picture (never the program's own) in the user's language, from
// the catalogues po/*.po compiled into the executable at build time: no gettext at run time, no
// heap. A text is marked where it is written, as a whole sentence with {name} placeholders:
//
//   Fill(out, Tr("area.key", "Line {line}: ..."), {{"line", NumberText(line)}});
//
// scripts/po_update.sh collects every Tr and TrIn call of the C++ files under src/ into
// po/loftan.pot (a text with a placeholder is flagged so that msgfmt --check holds every
// translation to the same placeholders). A text its catalogue lacks (untranslated, fuzzy, or the template not yet
// merged) is given in English, as written.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace loftan {

// English (the texts as written) or one of the compiled catalogues.
struct Language {
  int catalogue = -1;  // index among the compiled catalogues; -1 for English
  friend constexpr bool operator==(Language, Language) = default;
};
inline constexpr Language kEnglish{};

// The language Tr gives: English until a backend or the runner sets the user's (see
// platform/system/language.h).
Language CurrentLanguage();
void SetLanguage(Language language);

// The text (context, english) in the current language, or english. context is the text's key,
// "area.name"; both are string literals where xgettext can read them.
std::string_view Tr(std::string_view context, std::string_view english);
// The same in a given language.
std::string_view TrIn(Language language, std::string_view context, std::string_view english);

// The languages there are texts for: English first, then every catalogue.
int LanguageCount();
Language LanguageAt(int index);  // 0 <= index < LanguageCount()
// A catalogue's code as its file is named ("de", "sr@latin", "sr"); "en" for English.
std::string_view LanguageCode(Language language);
// The language of a code exactly as LanguageCode gives it; English for any other.
Language LanguageOfCode(std::string_view code);

// The choice of gettext from the environment's values: the locale is the first set of LC_ALL,
// LC_MESSAGES, LANG; none, C or POSIX (C.UTF-8 too) is English, and then LANGUAGE is ignored.
// Else LANGUAGE's colon list, when set, and the locale otherwise: the first name with a
// catalogue, tried as language_TERRITORY@modifier, language@modifier, language_TERRITORY,
// language (so sr_RS@latin is Serbian Latin, sr_RS Serbian Cyrillic); an "en" name is English.
// None with a catalogue: English.
struct LocaleEnvironment {
  std::string_view language = {};  // LANGUAGE
  std::string_view lc_all = {};
  std::string_view lc_messages = {};
  std::string_view lang = {};
};
Language LanguageOfLocale(const LocaleEnvironment& environment);
// The first of a list of BCP 47 tags (Windows' UI languages, most preferred first, separated by
// NUL characters or semicolons) there is a catalogue for: a script subtag is the modifier
// (sr-Latn-RS is sr@latin, sr-Cyrl-RS is sr), then as for a locale name. None: English.
Language LanguageOfTags(std::string_view tags);

// A placeholder's name and value, for Fill.
struct Placeholder {
  std::string_view name;  // without the braces
  std::string_view value;
};
// Writes text into out with every {name} replaced by its value (a {name} without one is kept as
// written) and returns what was written; what does not fit is dropped.
std::string_view Fill(std::span<char> out, std::string_view text,
                      std::span<const Placeholder> values);
inline std::string_view Fill(std::span<char> out, std::string_view text,
                             std::initializer_list<Placeholder> values) {
  return Fill(out, text, std::span<const Placeholder>(values.begin(), values.size()));
}

// A number as decimal digits, for a placeholder.
class NumberText {
 public:
  explicit NumberText(long long value);
  std::string_view view() const { return {digits_ + start_, sizeof digits_ - start_}; }
  operator std::string_view() const { return view(); }  // NOLINT: implicit on purpose

 private:
  char digits_[24] = {};
  std::size_t start_ = sizeof digits_;
};

}  // namespace loftan
