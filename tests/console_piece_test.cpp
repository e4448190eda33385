// The pieces a Windows console is written in: whole letters, every unit once, in order.
#include <gtest/gtest.h>

#include <string>

#include "platform/system/streams.h"

namespace loftan {
namespace {

// Cuts the text as a writer would, each piece starting where the last one ended, and joins the
// pieces again. A lost or repeated unit makes the result differ from the input.
std::wstring Pieces(const std::wstring& text, std::size_t most) {
  std::wstring joined;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t count = ConsolePiece(text, start, most);
    EXPECT_GT(count, 0u);
    const wchar_t last = text[start + count - 1];
    if (start + count < text.size()) {
      // D800 to DBFF is the first half of a surrogate pair, so its second half would fall into the
      // next piece. The last piece is exempt, having nothing after it.
      EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "a piece ends inside a letter at "
                                                      << start + count;
    }
    joined += text.substr(start, count);
    start += count;
  }
  return joined;
}

TEST(ConsolePiece, PiecesKeepLettersWholeAndLoseNothing) {
  // U+1F3AF (a target) is the pair D83C DFAF.
  const std::wstring pair = {wchar_t{0xD83C}, wchar_t{0xDFAF}};
  struct Case {
    const char* what;
    std::wstring text;
    std::size_t most;
  } cases[] = {
      {"plain text, pieces of 4", L"Lansiranje loptice", 4},
      {"a pair across the first piece's end", L"abc" + pair + L"def", 4},
      {"pairs back to back", pair + pair + pair, 3},
      {"a pair at the very end", L"abc" + pair, 4},
      {"shorter than a piece", L"ab", 8192},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Pieces(c.text, c.most), c.text);
  }
  // Four units would end on D83C, so the piece stops at 3.
  EXPECT_EQ(ConsolePiece(L"abc" + pair + L"def", 0, 4), 3u);
}

}  // namespace
}  // namespace loftan
