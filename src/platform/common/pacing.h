// Where a real-time delay ends, the same rule in every backend that really waits (window,
// browser): a paced loop of delays keeps exact time while no delay lasts longer than asked.
#pragma once

namespace loftan::pacing {

// Work the program does between two delays (drawing a step, presenting) is taken out of the
// next delay when it took at most this long, so 210 steps of 25 ms last 5.25 s, not 5.25 s plus
// the drawing and the timers' lateness.
inline constexpr int kMaxCarryMs = 10;

// The deadline of a delay of length starting at start, the previous delay having ended at
// last_deadline. Time is a time point and Milliseconds a duration that counts milliseconds
// (std::chrono, or doubles on the browser's millisecond clock).
template <typename Time, typename Milliseconds>
constexpr Time DelayDeadline(Time last_deadline, Time start, Milliseconds length) {
  const Milliseconds max_carry(kMaxCarryMs);
  const bool follows_closely = start >= last_deadline && start - last_deadline <= max_carry;
  return (follows_closely ? last_deadline : start) + length;
}

}  // namespace loftan::pacing
