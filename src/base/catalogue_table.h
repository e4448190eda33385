// The compiled catalogues, as the build writes them from po/*.po (scripts/catalogues.py cxx):
// each catalogue's translated texts of the C++ sources, sorted by context, then English.
#pragma once

#include <string_view>

namespace loftan::catalogue {

struct Entry {
  std::string_view context;
  std::string_view english;
  std::string_view text;
};
struct Catalogue {
  std::string_view code;  // the .po's name: "de", "sr@latin"
  const Entry* entries;
  int count;
};
// More would not fit the fixed copies of a text made in every language.
inline constexpr int kMaxCatalogues = 15;

extern const Catalogue kCatalogues[];
extern const int kCatalogueCount;

}  // namespace loftan::catalogue
