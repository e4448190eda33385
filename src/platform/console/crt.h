// The console module: keyboard, delay, speaker and console text, with Ctrl-Break handling.
#pragma once

#include <cstdint>
#include <string_view>

namespace loftan {

// True when a key (or a Ctrl-Break) is waiting; neither waits nor consumes.
bool KeyPressed();
// Waits for a key and returns its character code; an extended key gives 0, then its scan code.
char ReadKey();
// Waits about ms milliseconds; 0 returns at once.
void Delay(std::uint16_t ms);
// Starts a tone (or changes its pitch); 18 Hz or less does nothing.
void Sound(std::uint16_t hz);
void NoSound();
// Writes one console line (the text and a line end) to the standard error stream.
void ConsoleWriteLine(std::string_view text);

// For the platform's backends and tests.
namespace crt {
// The speaker timer's input clock: the divisor for a tone of hz is kTimerHz div hz.
inline constexpr std::uint32_t kTimerHz = 1193181;
inline constexpr std::uint16_t kLowestHz = 18;  // at or below this, Sound does nothing

// Installs the interrupt-signal handler; called by each executable before the program starts.
void Start();
// A key byte arrives in the keyboard buffer (an extended key is pushed as 0, then its scan code).
void PushKey(std::uint8_t code);
// A Ctrl-Break happened; acted on at the next ReadKey or console write. Safe from a signal.
void NoteBreak();
bool KeyWaiting();
bool BreakPending();
// Empties the keyboard buffer and forgets a pending Ctrl-Break.
void ResetForTest();
}  // namespace crt

}  // namespace loftan
