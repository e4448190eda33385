// Where an installed Loftan keeps each user's settings: the Start-menu entries start loftan.exe
// with an argument of ours that moves it into %LOCALAPPDATA%\Loftan, made from the installed
// sample the first time, before the program reads ./loftan.ini as always. One installer then
// serves a single user and a whole lab (installed per machine, each pupil with a file of their
// own); a zip's loftan.exe, started without the argument, reads loftan.ini where it starts.
#pragma once

#include <string>

namespace loftan::win32 {

// The argument the Start-menu Loftan passes, and the one "Loftan settings" passes.
inline constexpr const wchar_t* kUserSettingsArgument = L"--user-settings";
inline constexpr const wchar_t* kEditSettingsArgument = L"--edit-settings";
// The sample the installer puts beside loftan.exe (not named loftan.ini, so a loftan.ini that
// was there before the install is neither replaced nor, at uninstall, removed).
inline constexpr const wchar_t* kSampleName = L"loftan-sample.ini";

// The folder loftan.exe is in (no final backslash).
std::wstring ProgramFolder();
// Whether loftan.exe was installed by the installer (its sample is beside it).
bool Installed();

// Acts on the command line before the program starts. --user-settings: enters the user's
// settings folder, made with loftan.ini the first time (a loftan.ini of the user's beside
// loftan.exe from before, else the sample). --edit-settings: the same, then Notepad on that
// file, and the process ends. Anything else: nothing (the program takes no arguments).
void PrepareStart();

}  // namespace loftan::win32
