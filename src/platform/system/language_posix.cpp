// The user's language on POSIX: gettext's environment variables.
#include <cstdlib>
#include <string_view>

#include "platform/system/language.h"

namespace loftan::system {
namespace {

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  // A string_view must not be built from a null pointer, so an unset variable becomes an empty
  // view, the same as one set to nothing.
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

Language SystemLanguage() {
  // The views point into the environment's own storage, so no variable may be changed until this
  // call returns.
  return LanguageOfLocale({.language = Variable("LANGUAGE"),
                           .lc_all = Variable("LC_ALL"),
                           .lc_messages = Variable("LC_MESSAGES"),
                           .lang = Variable("LANG")});
}

}  // namespace loftan::system
