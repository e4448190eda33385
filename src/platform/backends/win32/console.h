// Console lines of a window program. loftan.exe has no console of its own, yet its few lines
// (the configuration error, the run-time error line, "^C", the graphics failure) must reach a
// person who double-clicked it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace loftan::win32 {

// Called with each console line just before the console module writes it to the standard error
// stream. Makes that stream reach the user: the one the program was started with (redirected,
// or a console), else the console of the program that started it (a command prompt); when there
// is neither, shows the line in a message box over owner (which may be null) and returns once
// it is closed.
// In the box, the line is followed by the file the program read or looked for, what is wrong
// with it, where the manual is, and (when it runs from inside a zip) that the zip must be
// extracted first.
void ShowConsoleLine(std::string_view line, HWND owner);

}  // namespace loftan::win32
