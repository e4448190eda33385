// The runner's own messages (usage errors, file errors, --help) in the user's language. Only
// these: the program's console lines, the trace, the flights table and file names stay as they
// are, whatever the language.
//
// A text is written in English with its context (the catalogue's key, "headless.name"; a table's
// texts share one, "headless.help"), marked where it stands: Say, or Marked for one kept in a
// table and said later with the same context. It may hold placeholders {name}, filled after
// the lookup so a translation can put them in any order (with "// xgettext:python-brace-format"
// on the line before the text, so msgfmt holds translations to the same placeholders).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/translation.h"

namespace loftan::headless {

// Marks a text for the catalogue where it cannot be said yet (a table): Say it later with the
// same context.
constexpr std::string_view Marked(std::string_view /*context*/, std::string_view english) {
  return english;
}

// The text in the current language (base/translation.h; English when the catalogue lacks it),
// its placeholders filled with values of any length.
std::string Say(std::string_view context, std::string_view english,
                std::initializer_list<Placeholder> values = {});

}  // namespace loftan::headless
