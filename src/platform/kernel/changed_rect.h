// The kernel's changed-rectangle record: every primitive marks the rectangle it wrote, and each
// consumer of the picture (a window's presents, a recorder's frames) takes the union of what
// changed since it last took it, so nobody compares whole frames to find the change.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace loftan::graph {

// Pixels x0 <= x < x1 on rows y0 <= y < y1 (the far edges are exclusive); empty when either
// side has no length.
struct Rect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  constexpr bool Empty() const { return x0 >= x1 || y0 >= y1; }
  constexpr int Width() const { return Empty() ? 0 : x1 - x0; }
  constexpr int Height() const { return Empty() ? 0 : y1 - y0; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle that holds both; an empty one adds nothing.
constexpr Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b.Empty() ? Rect{} : b;
  if (b.Empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Who reads the changes. Each has its own record, so one taking them hides nothing from another.
enum class ChangeConsumer {
  kDisplay,   // the backend's window or canvas
  kRecorder,  // an animation of the run (the headless runner's GIF)
  kLast = kRecorder,
};
inline constexpr std::size_t kChangeConsumers = static_cast<std::size_t>(ChangeConsumer::kLast) + 1;

class ChangeRecord {
 public:
  // Every consumer starts with all of bounds changed: it has shown nothing yet.
  explicit constexpr ChangeRecord(Rect bounds) : bounds_(bounds) { taken_.fill(bounds); }

  // Pixels x_first..x_last of row y were written (inclusive, already clipped and non-empty).
  // Called for every span the kernel fills, so it is kept to four comparisons.
  void MarkSpan(int y, int x_first, int x_last) {
    if (pending_.Empty()) {
      pending_ = {x_first, y, x_last + 1, y + 1};
      return;
    }
    pending_.x0 = std::min(pending_.x0, x_first);
    pending_.x1 = std::max(pending_.x1, x_last + 1);
    pending_.y0 = std::min(pending_.y0, y);
    pending_.y1 = std::max(pending_.y1, y + 1);
  }
  void Mark(const Rect& rect) { pending_ = Union(pending_, rect); }
  void MarkAll() { pending_ = bounds_; }

  // What changed since this consumer last took it, left in place.
  Rect Peek(ChangeConsumer consumer) {
    Fold();
    return taken_[Index(consumer)];
  }
  // What changed since this consumer last took it; its record is then empty.
  Rect Take(ChangeConsumer consumer) {
    Fold();
    const Rect changed = taken_[Index(consumer)];
    taken_[Index(consumer)] = Rect{};
    return changed;
  }

 private:
  static constexpr std::size_t Index(ChangeConsumer consumer) {
    return static_cast<std::size_t>(consumer);
  }
  // Marks go to one pending rectangle (cheap for every span) and reach the consumers' records
  // only when one of them asks.
  void Fold() {
    if (pending_.Empty()) return;
    for (Rect& rect : taken_) rect = Union(rect, pending_);
    pending_ = Rect{};
  }

  Rect bounds_;
  Rect pending_{};
  std::array<Rect, kChangeConsumers> taken_{};
};

}  // namespace loftan::graph
