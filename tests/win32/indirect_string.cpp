// Prints each indirect string given ("@C:\path\loftan.exe,-103") as the shell loads it for a
// Start-menu entry's localized name (SHLoadIndirectString: the string resource in the user's
// UI language), one a line in UTF-8; status 1 when one cannot be loaded.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count < 2) {
    std::fputs("usage: indirect_string.exe @FILE,-ID...\n", stderr);
    return 2;
  }
  int status = 0;
  for (int i = 1; i < count; ++i) {
    wchar_t text[512];
    char utf8[2048];
    if (FAILED(SHLoadIndirectString(args[i], text, 512, nullptr)) ||
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr) == 0) {
      std::fprintf(stderr, "indirect_string.exe: cannot load argument %d\n", i);
      status = 1;
      continue;
    }
    std::printf("%s\n", utf8);
  }
  LocalFree(args);
  return status;
}
