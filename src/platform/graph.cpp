// Placeholder until the kernel lands.
#include "platform/graph.h"
namespace loftan {
namespace { std::uint8_t pixels[graph::kWidth * graph::kHeight]; }
void InitGraph(std::int16_t&, std::int16_t&, std::string_view) {}
void CloseGraph() {}
int GetMaxX() { return 639; }
int GetMaxY() { return 479; }
int GetMaxColor() { return 15; }
int GetColor() { return 15; }
void SetColor(int) {}
void SetLineStyle(int, std::uint16_t, int) {}
void SetFillStyle(int, int) {}
void SetTextStyle(int, int, int) {}
void Bar(int, int, int, int) {}
void Rectangle(int, int, int, int) {}
void Line(int, int, int, int) {}
void MoveTo(int, int) {}
void LineTo(int, int) {}
void Circle(int, int, int) {}
void OutText(std::string_view) {}
void OutTextXY(int, int, std::string_view) {}
namespace graph {
const std::uint8_t* Pixels() { return pixels; }
std::uint32_t Generation() { return 0; }
bool IsOpen() { return false; }
std::uint32_t PaletteRgb(int) { return 0; }
void ResetForTest() {}
}  // namespace graph
}  // namespace loftan
