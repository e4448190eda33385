// loftan.exe: the program in its real window (Win32), with the keyboard and the speaker. A
// window program: its console lines go where console.h says.
#include "platform/backends/win32/main.h"

#include "main/loftan.h"
#include "platform/backends/win32/user_settings.h"
#include "platform/console/crt.h"
#include "platform/system/language.h"

int main() {
  loftan::win32::PrepareStart();
  // Our texts (a refused loftan.ini's diagnosis) in the user's UI language.
  loftan::SetLanguage(loftan::system::SystemLanguage());
  loftan::win32::StartProcess();
  loftan::crt::Start();
  loftan::LoftanMain();
}
