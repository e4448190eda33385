// COM for the length of one piece of work (a picture encoded or decoded through the Windows
// Imaging Component), shared by the runner's PNG writer and the tests' PNG codec.
#pragma once

#include <windows.h>

namespace loftan::win32 {

// Left alone when the thread already has COM in another mode: it is usable then too.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

}  // namespace loftan::win32
