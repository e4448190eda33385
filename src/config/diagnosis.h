// What is wrong with a loftan.ini that was refused, in plain words with the line it is on: one
// text for every place that explains the stop (the Windows box, the desktop launcher's dialog,
// the web page's end line). The console line and the exit status do not change.
#pragma once

#include <string_view>

#include "base/translation.h"
#include "config/config.h"
#include "platform/system/file.h"

namespace loftan {

// A fixed buffer (the program's own code uses no heap); every text fits with room to spare, in
// every language.
class ConfigDiagnosis {
 public:
  static constexpr int kCapacity = 1024;

  void Append(std::string_view text);
  void Append(char c);
  std::string_view view() const { return {text_, static_cast<std::size_t>(length_)}; }

 private:
  char text_[kCapacity] = {};
  int length_ = 0;
};

// The cause of a configuration error or a run-time read error, from the reader's record:
// "Line N: what was found. What to write instead.", one whole sentence of the catalogue.
ConfigDiagnosis Diagnose(const ConfigOutcome& outcome, Language language = CurrentLanguage());
// Why the file could not be opened.
std::string_view DiagnoseOpen(file::OpenFailure failure, Language language = CurrentLanguage());

}  // namespace loftan
