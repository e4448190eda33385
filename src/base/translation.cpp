// The lookup in the compiled catalogues and gettext's choice of a language.
#include "base/translation.h"

#include <algorithm>

#include "base/catalogue_table.h"

namespace loftan {
namespace {

// The language Tr looks up in. SetLanguage stores nothing here but kEnglish or an index that Valid
// accepts.
Language current_language;

// An index outside the table means English to the callers: TrIn hands back the source text and
// LanguageCode gives "en".
bool Valid(Language language) {
  return language.catalogue >= 0 && language.catalogue < catalogue::kCatalogueCount;
}

// The catalogue of a code, if there is one.
bool FindCode(std::string_view code, Language& found) {
  if (code.empty()) return false;
  for (int i = 0; i < catalogue::kCatalogueCount; ++i) {
    if (catalogue::kCatalogues[i].code == code) {
      // Written on a match alone, so callers can try one candidate after another with the same
      // variable.
      found = Language{i};
      return true;
    }
  }
  return false;
}

// A locale name language[_TERRITORY][.codeset][@modifier] tried as gettext does; English for
// C, POSIX and any "en".
bool FindLocaleName(std::string_view name, Language& found) {
  if (name.empty()) return false;
  if (name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("C@")) {
    found = kEnglish;
    return true;
  }
  std::string_view modifier;
  // The modifier comes last and must be cut off before the codeset, or it would be lost with it:
  // "sr_RS.UTF-8@latin" leaves the modifier "latin", the name "sr_RS" and the language "sr".
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  name = name.substr(0, name.find('.'));  // the codeset names no catalogue
  const std::string_view language = name.substr(0, name.find('_'));
  if (language.empty()) return false;
  // Decided before any lookup, so "en_GB" ends a search of several names here instead of falling
  // through to the next one.
  if (language == "en") {
    found = kEnglish;
    return true;
  }
  char text[64];
  const auto candidate = [&](std::string_view base, std::string_view with) {
    // The 1 is room for the '@', counted even without a modifier. A longer name counts as having
    // no catalogue; it is not cut short, which could match a wrong code.
    if (base.size() + 1 + with.size() > sizeof text) return false;
    std::size_t length = base.copy(text, base.size());
    if (!with.empty()) {
      text[length++] = '@';
      length += with.copy(text + length, with.size());
    }
    return FindCode({text, length}, found);
  };
  // From the most to the least specific: "sr_RS@latin" tries sr_RS@latin, sr@latin, sr_RS, then
  // sr.
  if (!modifier.empty() && (candidate(name, modifier) || candidate(language, modifier))) {
    return true;
  }
  return candidate(name, {}) || candidate(language, {});
}

bool IsCLocale(std::string_view locale) {
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.") ||
         locale.starts_with("C@");
}

// One BCP 47 tag as a locale name: language[-Script][-REGION] is language_REGION@script.
bool FindTag(std::string_view tag, Language& found) {
  std::string_view parts[3];
  int count = 0;
  while (!tag.empty() && count < 3) {
    const auto dash = tag.find_first_of("-_");
    parts[count++] = tag.substr(0, dash);
    tag = dash == std::string_view::npos ? std::string_view() : tag.substr(dash + 1);
  }
  if (count == 0 || parts[0].empty()) return false;
  std::string_view script, region;
  for (int i = 1; i < count; ++i) {
    // Length tells the subtags apart, and a script counts only before the region: "sr-Latn-RS"
    // becomes "sr_RS@latin". Subtags of other lengths are passed over.
    if (parts[i].size() == 4 && script.empty() && region.empty()) {
      script = parts[i];
    } else if (region.empty() && (parts[i].size() == 2 || parts[i].size() == 3)) {
      region = parts[i];
    }
  }
  std::string_view modifier;
  // Any other script is dropped, so "zh-Hant-TW" is looked up as "zh_TW".
  if (script == "Latn" || script == "latn") modifier = "latin";
  if (script == "Cyrl" || script == "cyrl") modifier = "cyrillic";
  char name[64];
  // The 2 covers the '_' and the '@', which keeps the unchecked copies below inside name.
  if (parts[0].size() + region.size() + modifier.size() + 2 > sizeof name) return false;
  std::size_t length = parts[0].copy(name, parts[0].size());
  if (!region.empty()) {
    name[length++] = '_';
    length += region.copy(name + length, region.size());
  }
  if (!modifier.empty()) {
    name[length++] = '@';
    length += modifier.copy(name + length, modifier.size());
  }
  return FindLocaleName({name, length}, found);
}

}  // namespace

Language CurrentLanguage() { return current_language; }

void SetLanguage(Language language) { current_language = Valid(language) ? language : kEnglish; }

std::string_view TrIn(Language language, std::string_view context, std::string_view english) {
  if (!Valid(language)) return english;
  const catalogue::Catalogue& table = catalogue::kCatalogues[language.catalogue];
  const catalogue::Entry* end = table.entries + table.count;
  // The binary search relies on the table being sorted by context; it lands on the first entry of
  // that context, and the loop scans the rest of the run.
  const catalogue::Entry* entry =
      std::lower_bound(table.entries, end, context,
                       [](const catalogue::Entry& e, std::string_view c) { return e.context < c; });
  // Contexts are unique among the texts of ours; the English must be the one translated.
  for (; entry != end && entry->context == context; ++entry) {
    if (entry->english == english) return entry->text;
  }
  // A source text reworded since its translation matches no entry and is shown in English.
  return english;
}

std::string_view Tr(std::string_view context, std::string_view english) {
  return TrIn(current_language, context, english);
}

int LanguageCount() { return catalogue::kCatalogueCount + 1; }

// Index 0 is English and 1 to kCatalogueCount are the catalogues, shifted by one; any other index
// gives English too.
Language LanguageAt(int index) {
  return index >= 1 && index <= catalogue::kCatalogueCount ? Language{index - 1} : kEnglish;
}

std::string_view LanguageCode(Language language) {
  return Valid(language) ? catalogue::kCatalogues[language.catalogue].code : "en";
}

// An exact match without the fallbacks of FindLocaleName: "de_AT" does not find "de".
Language LanguageOfCode(std::string_view code) {
  Language found;
  return FindCode(code, found) ? found : kEnglish;
}

Language LanguageOfLocale(const LocaleEnvironment& environment) {
  std::string_view locale = environment.lc_all;
  if (locale.empty()) locale = environment.lc_messages;
  if (locale.empty()) locale = environment.lang;
  // Checked before the language list, which therefore has no effect in a C locale or when no
  // locale is set.
  if (IsCLocale(locale)) return kEnglish;
  Language found;
  std::string_view list = environment.language;
  // Once there is a list, the locale itself is no longer tried: a list without a match gives
  // English.
  if (list.empty()) return FindLocaleName(locale, found) ? found : kEnglish;
  while (!list.empty()) {
    const auto colon = list.find(':');
    if (FindLocaleName(list.substr(0, colon), found)) return found;
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return kEnglish;
}

Language LanguageOfTags(std::string_view tags) {
  Language found;
  while (!tags.empty()) {
    // The length is explicit because the set starts with a NUL, at which a plain literal would end
    // as an empty set. Empty tags between separators are rejected by FindTag and skipped.
    const auto end = tags.find_first_of(std::string_view("\0;", 2));
    if (FindTag(tags.substr(0, end), found)) return found;
    tags = end == std::string_view::npos ? std::string_view() : tags.substr(end + 1);
  }
  return kEnglish;
}

// One pass from left to right: inserted values are not searched for placeholders again. The result
// is a view into out, without a terminating NUL, and is cut off once out is full.
std::string_view Fill(std::span<char> out, std::string_view text,
                      std::span<const Placeholder> values) {
  std::size_t length = 0;
  const auto append = [&](std::string_view part) {
    const std::size_t room = std::min(part.size(), out.size() - length);
    length += part.copy(out.data() + length, room);
  };
  while (!text.empty()) {
    const auto open = text.find('{');
    append(text.substr(0, open));
    if (open == std::string_view::npos) break;
    text = text.substr(open);
    const auto close = text.find('}');
    const std::string_view name =
        close == std::string_view::npos ? std::string_view() : text.substr(1, close - 1);
    const auto value = std::find_if(values.begin(), values.end(),
                                    [&](const Placeholder& p) { return p.name == name; });
    if (close == std::string_view::npos || value == values.end()) {
      // Only the brace is consumed, so a placeholder after it is still found: in "{a {n}" the name
      // "a {n" is unknown, and the next round reaches "{n}".
      append(text.substr(0, 1));  // a brace that opens no placeholder of ours is text
      text = text.substr(1);
      continue;
    }
    append(value->value);
    text = text.substr(close + 1);
  }
  return {out.data(), length};
}

NumberText::NumberText(long long value) {
  // The magnitude as unsigned, so that the lowest value has one too.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  // Digits come lowest first and are written backwards, leaving start_ at the first character. The
  // body runs at least once, so 0 gives "0".
  do {
    digits_[--start_] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (value < 0) digits_[--start_] = '-';
}

}  // namespace loftan
