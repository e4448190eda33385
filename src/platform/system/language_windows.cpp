// The user's language on Windows: the UI languages, most preferred first (under Wine, those its
// LANG or LC_ALL names).
#include <windows.h>

#include <string_view>

#include "platform/system/language.h"

namespace loftan::system {
namespace {

// Tags as ASCII, NUL between them; one that is not ASCII names no catalogue and is dropped.
std::string_view Narrow(const wchar_t* wide, ULONG length, char* out, ULONG room) {
  ULONG used = 0;
  for (ULONG i = 0; i < length && used < room; ++i) {
    const wchar_t c = wide[i];
    out[used++] = c < 128 ? static_cast<char>(c) : '?';
  }
  return {out, used};
}

}  // namespace

Language SystemLanguage() {
  constexpr ULONG kRoom = 512;
  wchar_t tags[kRoom];
  char narrow[kRoom];
  ULONG count = 0;
  ULONG length = kRoom;
  if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, tags, &length) && length > 0) {
    return LanguageOfTags(Narrow(tags, length, narrow, kRoom));
  }
  // The one UI language, by its name.
  const int got = LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), tags,
                                   static_cast<int>(kRoom), 0);
  if (got <= 0) return kEnglish;
  return LanguageOfTags(Narrow(tags, static_cast<ULONG>(got), narrow, kRoom));
}

}  // namespace loftan::system
