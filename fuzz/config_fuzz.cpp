// libFuzzer target for the loftan.ini reader fed from memory: whatever the bytes, the reader
// ends in exactly one of its three outcomes, and each outcome keeps its promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config.h"
#include "config/diagnosis.h"
#include "util/mycrt.h"

namespace {

using loftan::ConfigField;
using loftan::ConfigOutcome;
using loftan::ConfigResult;
using loftan::ReadSite;

void Require(bool holds) {
  if (!holds) std::abort();
}

bool IsCursorShape(char c) { return c == 'H' || c == 'h' || c == 'V' || c == 'v'; }
bool IsSoundSwitch(char c) { return c == 'Y' || c == 'y' || c == 'N' || c == 'n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  loftan::myfile f(bytes);
  const ConfigOutcome outcome = loftan::ReadConfig(f);
  const auto consumed = static_cast<std::size_t>(f.Position());
  Require(consumed <= size);

  switch (outcome.result) {
    case ConfigResult::kAccepted:
      Require(IsCursorShape(outcome.cursor) && IsSoundSwitch(outcome.sound));
      Require(!f.Failed());
      Require(consumed < size);  // the file goes on after the sound value's CR
      Require(bytes[consumed - 1] == '\r');
      Require(loftan::UpStr(bytes.substr(0, 9)) == std::string_view("CURSOR = "));
      Require(outcome.field == ConfigField::kNone && outcome.site == ReadSite::kNone);
      break;
    case ConfigResult::kConfigError:
      Require(!f.Failed());
      Require(outcome.field == ConfigField::kNone && outcome.site == ReadSite::kNone);
      break;
    case ConfigResult::kReadError:
      // From memory a read fails only when every byte has been used.
      Require(f.Failed() && consumed == size);
      Require(outcome.field != ConfigField::kNone && outcome.site == f.FailedSite());
      Require(outcome.site != ReadSite::kNone);
      // The separator run has one read site, and it is used nowhere else.
      Require((outcome.field == ConfigField::kSeparator) == (outcome.site == ReadSite::kSeparator));
      break;
    default: std::abort();
  }
  // The first 9 bytes are always read before anything is decided.
  Require(size < 9 ? outcome.result == ConfigResult::kReadError : consumed >= 9);
  // Every refused file gets a diagnosis that names its line and fits its buffer, in every
  // language: the same line number, and no placeholder left unfilled but the file's own bytes.
  if (outcome.result != ConfigResult::kAccepted) {
    const loftan::ConfigDiagnosis diagnosis = loftan::Diagnose(outcome);
    const std::string_view text = diagnosis.view();
    Require(text.substr(0, 5) == "Line " && text.size() < loftan::ConfigDiagnosis::kCapacity);
    const std::string_view number = text.substr(5, text.find(':') - 5);
    for (int i = 1; i < loftan::LanguageCount(); ++i) {
      const loftan::ConfigDiagnosis translated = loftan::Diagnose(outcome, loftan::LanguageAt(i));
      const std::string_view other = translated.view();
      Require(other.size() < loftan::ConfigDiagnosis::kCapacity);
      const std::size_t colon = other.find(':');
      Require(colon != std::string_view::npos && colon > number.size() &&
              other.substr(colon - number.size(), number.size()) == number);
      Require(bytes.find('{') != std::string_view::npos ||
              other.find('{') == std::string_view::npos);
    }
  }
  return 0;
}
