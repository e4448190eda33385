// A message box for a Windows program whose user has no console to read (Windows only: the
// window program's console lines, the runner started by a double-click).
#pragma once

#include <string>

namespace loftan::system {

// Shows text (UTF-16) in a box titled as the window is and returns once it is closed; error: the
// error icon, otherwise the information icon. Test hook: when the environment variable
// LOFTAN_BOX_FILE names a file, nothing is shown and the text is appended to that file in UTF-8
// with a line end (a box is hard to read under Wine).
void ShowMessageBox(const std::wstring& text, bool error, void* owner_window = nullptr);
// Whether the test hook is set.
bool MessageBoxToFile();

}  // namespace loftan::system
