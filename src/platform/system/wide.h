// Windows only: a UTF-8 name as UTF-16 for the wide calls. Kept apart from the runner's path
// handling, so the window program (whose one file is loftan.ini) links no path or locale code.
#pragma once

#include <string>
#include <string_view>

namespace loftan::file {

std::wstring WideFromUtf8(std::string_view utf8);

}  // namespace loftan::file
