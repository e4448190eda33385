// The program in a web page: loftan.ini from the page's settings is written into the module's
// memory file system, then the program runs as it does everywhere, reading it from there.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "main/loftan.h"
#include "platform/console/crt.h"
#include "platform/backends/web/page_calls.h"

namespace {

constexpr const char* kConfigPath = "loftan.ini";

void WriteConfig() {
  const int size = loftan_web_config_size();
  if (size < 0) return;  // the page has no file: the program finds none
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0) loftan_web_config_copy(bytes.data());
  std::FILE* file = std::fopen(kConfigPath, "wb");
  if (file == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace

int main() {
  loftan_web_start();
  WriteConfig();
  loftan::crt::Start();
  loftan::LoftanMain();
}
