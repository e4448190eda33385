// The user's language for our texts (base/translation.h), as the system names it: on POSIX
// gettext's environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), on Windows the user's UI
// languages. A backend or the runner sets it at its start: SetLanguage(SystemLanguage()).
#pragma once

#include "base/translation.h"

namespace loftan::system {

Language SystemLanguage();

}  // namespace loftan::system
